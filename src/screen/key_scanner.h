#pragma once

// The scanning rule shared by every reader of the coded layout files (Struct.cfs, Dialog.cfs,
// About.cfs, Tesaurus.cfs): the keys of a record are looked for in the fixed order of its key
// table, starting on the record's own line. When the current line holds the next key (a plain
// substring search), its value is read from that line and the following key is looked for in the
// same line; otherwise the scan moves to the next line. So keys may share lines but must come in
// table order. A key that never comes ends the scan at the last line, keeping what was read.

#include "data/text.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Where the scan found a key. A reader takes its value from Text(); a list reader moves line on
// to the line that closes the list, and the scan goes on from there.
struct RKeyHit {
    const TDynamicStringArray& lines;
    int& line;
    std::size_t keyPos; // 0-based, in lines[line]
    std::size_t keyLength;

    const std::string& Text() const { return lines[static_cast<std::size_t>(line)]; }
    // The 1-based position of the key itself: integers and colours are read from here (no key
    // holds a digit, so the key never yields the number).
    int KeyStart() const;
    // The 1-based position just past the key and its "=": strings are read from here.
    int ValueStart() const;
};

using TKeyReader = std::function<void(RKeyHit& hit)>;

// One entry of a key table: the key as it stands in the data (small letters) and its reader.
struct RKey {
    std::string key;
    TKeyReader read;
};
using TKeyTable = std::vector<RKey>;

// The font styles that style words switch on.
struct TFontStyles {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool operator==(const TFontStyles&) const = default;
};

// The styles whose words ("bold", "italic", "underline", "strikeout") occur in the text; none
// gives the normal style.
TFontStyles FontStylesFrom(std::string_view words);

// Readers for the value forms of the layout files, each storing into the variable it is given
// (which must outlive the table).
RKey IntKey(std::string key, int& value);                    // GetIntValue from the key
RKey StrKey(std::string key, std::string& value);            // GetStrValue past the key and "="
RKey PathKey(std::string key, std::string& value);           // a string through ExpandPath
RKey ColorKey(std::string key, int& value);                  // GetColorValue from the key
RKey ListKey(std::string key, TDynamicStringArray& value);   // GetListValue on the current line
RKey FlagKey(std::string key, bool& value);                  // a string, true when it is "on"
RKey FontStyleKey(std::string key, TFontStyles& value);      // a string of style words

// How a scan ended.
struct RScanEnd {
    // The line that held the last key read, or the last line when a key is missing; never before
    // the start line, so a pass that goes on with the line after it always moves forward.
    int line = 0;
    // Every key of the table was found.
    bool complete = false;
};

// Reads the keys of the table from line start on, by the rule above. A start outside the lines
// reads nothing and ends at start.
RScanEnd ScanKeys(const TDynamicStringArray& lines, int start, const TKeyTable& keys);

// Watches the scans, for the checker of a manual's data: where every record's scan begins, where
// each key was found and which key never came. None by default, and then it costs nothing.
class IKeyScanObserver {
public:
    virtual ~IKeyScanObserver() = default;
    virtual void ScanStarted(const TDynamicStringArray& lines, int start) = 0;
    // What a found key is to its scan.
    enum TRole { MainKey, TextKey, SectionWord };
    // A key of the scan's tables, or a header's section word, found at hit (before it is read).
    virtual void KeyFound(const RKeyHit& hit, const std::string& key, TRole role) = 0;
    // The scan gave up at its last line, waiting for key.
    virtual void KeyMissing(int line, const std::string& key) = 0;
};
// The observer of every scan in the process, or nullptr.
IKeyScanObserver* SetKeyScanObserver(IKeyScanObserver* observer);
IKeyScanObserver* KeyScanObserver();

// The variant of buttons and switches: the main keys are scanned by the rule above, and every
// line on which the main key being looked for is absent is also searched for each text key, in
// table order, before the scan moves on; a text key found there is read (a later find wins).
RScanEnd ScanElementKeys(const TDynamicStringArray& lines, int start, const TKeyTable& mainKeys,
                         const TKeyTable& textKeys);
