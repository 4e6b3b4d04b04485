// The rule that keeps a song inside the music folder, shared by the player's loader and mdtool.

#include "content/musicFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    const char* name;
    const char* problem; // null: the name stays inside the folder
};

const NameCase kNames[] = {
    {"song.mod", nullptr},
    {"albums/one/song.mod", nullptr},
    {"albums\\one\\song.mod", nullptr},
    {"", nullptr}, // names no file: the song plays nothing
    {"..song.mod", nullptr},
    {"a/.../b.mod", nullptr},
    {"/etc/passwd", "is absolute"},
    {"\\song.mod", "is absolute"},
    {"..", "has a \"..\" component"},
    {"../song.mod", "has a \"..\" component"},
    {"albums/../../song.mod", "has a \"..\" component"},
    {"albums\\..\\song.mod", "has a \"..\" component"},
    {"albums/..", "has a \"..\" component"},
    {"mixed\\../song.mod", "has a \"..\" component"},
};

TEST(MusicFolder, KeepsSongNamesInsideTheFolder) {
    for (const NameCase& name : kNames) {
        const char* problem = content::songFileNameProblem(name.name);
        if (!name.problem)
            EXPECT_EQ(problem, nullptr) << "\"" << name.name << "\"";
        else
            EXPECT_STREQ(problem, name.problem) << "\"" << name.name << "\"";
    }
}

} // namespace
