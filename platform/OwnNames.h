#pragma once

// The names of the atomic writer's own files (AtomicFile.h): ".tvr", 8 small
// letters or digits, then a suffix (".tmp" for a temporary file). Plain C++,
// for the POSIX steps that need no Qt too.

#include <string_view>

namespace OwnNames {

inline constexpr std::string_view Prefix = ".tvr";
inline constexpr std::size_t RandomLength = 8;
inline constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyz0123456789";
// The backup of a file written in place: "." + its name + this.
inline constexpr std::string_view BackupSuffix = ".telvora-backup";

inline bool Matches(std::string_view name, std::string_view suffix)
{
    return name.size() == Prefix.size() + RandomLength + suffix.size() && name.starts_with(Prefix) &&
           name.ends_with(suffix) &&
           name.substr(Prefix.size(), RandomLength).find_first_not_of(Letters) == std::string_view::npos;
}

} // namespace OwnNames
