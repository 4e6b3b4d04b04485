#pragma once
// The checks of `mdtool check`: a disk's description together with its files, looked at as the
// player would load and run it. Problems of the description alone come from content::checkDisk;
// this adds what needs the files (images, frame lists, songs, fonts) and the relations between
// records (signals nobody raises, play-song beyond the list, fades longer than their interval,
// scenes without songs).

#include "audio/Player.h"
#include "content/DiskDescription.h"
#include "content/diskChecks.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tools {

enum class Severity { Warning, Error };

struct Finding {
    Severity severity = Severity::Error;
    content::DiskPlace place;
    std::string where; // "scene 2, layer 0, effect 1 (ButtonEffect)"
    std::string what;
};

struct DiskContent {
    const content::DiskDescription* disk = nullptr;
    // The bytes of the archive entry the player would find for `name`; null when there is none.
    std::function<const std::vector<std::uint8_t>*(const std::string& name)> findEntry;
    // The file the player would load for song `index`.
    std::function<std::string(std::size_t index)> songPath;
    // Where the disk's archive holds song `index` when its file is missing; null: nowhere.
    std::function<std::optional<audio::ArchivedSongBytes>(std::size_t index)> archivedSong;
    // False when the description was cut short by an unreadable record: the checks that relate
    // records to each other are then left out, as they would report what is merely missing.
    bool complete = true;
};

[[nodiscard]] std::vector<Finding> inspectDisk(const DiskContent& content);

} // namespace tools
