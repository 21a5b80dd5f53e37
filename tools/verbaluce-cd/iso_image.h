// The trees of an ISO 9660 image as its readers see them, read without mounting: the Joliet tree
// (what Windows reads) and the Rock Ridge tree (what Linux reads).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

enum class IsoTree { Joliet, RockRidge };

// Writes the files and folders of one tree of the image into folder (which must exist) and
// returns their paths relative to it (UTF-8, "/"), in the image's order. Links are left out (a
// link is no file for the verification), as is every entry whose path would leave the folder.
// Throws std::runtime_error naming the image when it cannot be read.
std::vector<std::string> ExtractIsoTree(const std::filesystem::path& image, IsoTree tree,
                                        const std::filesystem::path& folder);
