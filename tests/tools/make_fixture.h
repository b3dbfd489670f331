#pragma once

// The source folder of a manual to make, written in code: nested folders of Russian pages in
// UTF-8, a contents page whose nested lists give the tree, pictures named by relative paths (each
// one solid colour, so a test finds it on screen) and one picture whose name is 70 bytes long.

#include <cstdint>
#include <string>
#include <vector>

// A 24-bit BMP of one colour.
std::string SolidBmp(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

struct RFixturePicture {
    std::string path; // below the source folder
    std::uint8_t red, green, blue;
};

struct RFixturePage {
    std::string path;    // below the source folder, "/" between pieces
    std::string title;   // UTF-8
    std::string word;    // a word only this page holds, UTF-8
    std::vector<std::size_t> pictures; // into RMakeFixture::pictures
};

// The tree the contents page nests, as tree1.cfs should hold it (UTF-8).
struct RFixtureEntry {
    int depth;
    std::string page; // "html\..."
    std::string caption;
};

struct RMakeFixture {
    std::string contents = "index.htm";
    std::vector<RFixturePicture> pictures;
    std::vector<RFixturePage> pages;
    std::vector<RFixtureEntry> tree;
    std::string longPicture; // the picture whose name the container cannot hold
};

// Writes the fixture's files below dir and returns what it wrote.
RMakeFixture WriteMakeFixture(const std::string& dir);
