#pragma once

// Makes a complete manual folder from a folder of HTML pages: the pages converted to
// Windows-1251 under run/html, the container, the content trees, the word index and an interface
// bundle with a default skin, so that the viewer runs the result as it is. The folder is built
// beside its place and renamed into it at the end, so a failure leaves the old folder untouched.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct RMakeOptions {
    std::string srcDir;   // native, UTF-8
    std::string outDir;   // native, UTF-8
    std::string title;    // UTF-8; empty: the start page's title, else the source folder's name
    std::string contents; // a page of srcDir whose nested lists are the contents; may be empty
    std::string start;    // the page the reading screen opens; empty: the contents page or index.htm
    bool force = false;   // replace an outDir that is not empty
    unsigned threads = 0; // compressing threads; 0: one per core
    std::string viewer;   // the viewer to link into the run folder; empty: none
};

// What a run did. Paths in messages are relative to srcDir, UTF-8.
struct RMakeReport {
    bool ok = false;
    std::string error;                // why nothing was made, when not ok
    std::vector<std::string> problems; // "page: what is wrong" for every page left out or damaged
    std::vector<std::string> diskOnly; // "file: why" for every file the container cannot hold
    std::size_t pages = 0;
    std::size_t pictures = 0;
    std::size_t otherFiles = 0;
    std::uint64_t bytes = 0; // of the files copied into run/html
    std::size_t tree1Entries = 0;
    std::size_t tree2Entries = 0;
    std::string treeSource; // "contents page", "sitemap" or "folders"
    bool viewerLinked = false;
    double seconds = 0;
};

// Progress of a long run: the step ("converted", "packed", "indexed"), done and total.
using TMakeProgress = std::function<void(const char* step, std::size_t done, std::size_t total)>;

RMakeReport MakeManual(const RMakeOptions& options, const TMakeProgress& progress = {});

// Checks a made manual as the viewer would read it (its run folder, native) and returns the
// check's exit status (0 clean). The make command runs it on what it made when one is set: the
// checker lives in its own unit, and the tool's start sets this hook to it.
using TMakeCheck = std::function<int(const std::string& runDir)>;
TMakeCheck& MakeCheckHook();
