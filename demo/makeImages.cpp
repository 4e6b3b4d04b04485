// Draws every picture of the demo disk into FOLDER/images:
//
//   demo_images FOLDER
//
//   intro.png, main.png                   the backgrounds
//   button-NAME-LOOK.png                  NAME play, pause, stop, previous, next, song, credits,
//                                         exit; LOOK normal, hover, pressed
//   slider-track.png, slider-knob.png     the volume slider
//   disc-0.png ... disc-7.png, disc.txt   the spinning disc and its frame list
//   credits-panel.png                     the backdrop of the credits

#include "demo/images.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kDiscFrames = 8;

struct NamedIcon {
    demo::Icon icon;
    const char* name;
};

constexpr NamedIcon kIcons[] = {
    {demo::Icon::Play, "play"},         {demo::Icon::Pause, "pause"}, {demo::Icon::Stop, "stop"},
    {demo::Icon::Previous, "previous"}, {demo::Icon::Next, "next"},   {demo::Icon::PlaySong, "song"},
    {demo::Icon::Credits, "credits"},   {demo::Icon::Exit, "exit"},
};

struct NamedLook {
    demo::Look look;
    const char* name;
};

constexpr NamedLook kLooks[] = {
    {demo::Look::Normal, "normal"}, {demo::Look::Hover, "hover"}, {demo::Look::Pressed, "pressed"}};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "images";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    auto write = [&](const demo::Canvas& canvas, const std::string& name, bool opaque = true) {
        return canvas.writePng((folder / name).string(), opaque);
    };

    bool ok =
        write(demo::drawIntroBackground(), "intro.png") && write(demo::drawMainBackground(), "main.png");
    for (const NamedIcon& icon : kIcons)
        for (const NamedLook& look : kLooks)
            ok = ok && write(demo::drawButton(icon.icon, look.look),
                             std::string("button-") + icon.name + "-" + look.name + ".png");
    ok = ok && write(demo::drawSliderTrack(), "slider-track.png") &&
         write(demo::drawSliderKnob(), "slider-knob.png", false) &&
         write(demo::drawCreditsPanel(), "credits-panel.png");

    // The frame list names archive entries, which keep the folder layout of the assets.
    std::ofstream list(folder / "disc.txt", std::ios::binary);
    for (int frame = 0; ok && frame < kDiscFrames; ++frame) {
        const std::string name = "disc-" + std::to_string(frame) + ".png";
        ok = write(demo::drawDiscFrame(frame, kDiscFrames), name);
        list << "images/" << name << "\n";
    }
    list.close();
    if (!list) {
        std::fprintf(stderr, "%s: cannot be written\n", (folder / "disc.txt").c_str());
        return 1;
    }
    return ok ? 0 : 1;
}
