#pragma once

// The check of a whole manual: reads its run folder as the viewer would (interface.dat through the
// container layer, Mev.dhl through the bundle reader, the coded files decoded and scanned by the
// viewer's own readers) and lists what the viewer would silently skip or get wrong.

#include <string>
#include <vector>

// What a finding is about, so that a caller can tell one sort from another.
enum class TCheckKind {
    Unreadable,     // a file or member that cannot be read or decoded
    MissingKey,     // an element lacks a key: the pass runs on into later lines
    KeyInValue,     // a key found inside another word or value of its line
    MissingName,    // a picture, page, sound, clip or folder that exists nowhere
    TreePage,       // a tree entry whose page exists nowhere
    IndexMismatch,  // index files that disagree with each other or with the pages
    UnstorableName, // a name the container cannot store (or stores so that it is never found)
};

// How much a finding matters: an error is something the viewer will misread or miss; a note is
// something that works as it stands and is worth knowing. Only errors make a manual fail.
enum class TCheckLevel { Error, Note };

struct RCheckFinding {
    std::string File; // relative to the run folder, or a bundle member's name; UTF-8
    int Line = 0;     // from 1; 0 for the file as a whole
    TCheckKind Kind = TCheckKind::Unreadable;
    TCheckLevel Level = TCheckLevel::Error;
    std::string Message; // UTF-8
};

struct RCheckReport {
    // False when the folder is not a manual (not a folder, or no Mev.dhl); Reason says why.
    bool IsManual = false;
    std::string Reason;
    // Sorted by file and line.
    std::vector<RCheckFinding> Findings;

    // The findings that are errors.
    std::size_t Errors() const;
    // 0 without errors (notes alone leave a manual clean), 1 with errors, 2 not a manual.
    int ExitStatus() const;
    // One "FILE:LINE: error: message" or "FILE:LINE: note: message" line per finding and the
    // summary line, UTF-8.
    std::string Text() const;
};

// Checks the manual whose run folder (native, UTF-8) is runDir. It sets the shared paths and the
// process's container to that manual, and closes the container again when it is done.
RCheckReport CheckManual(const std::string& runDir);
