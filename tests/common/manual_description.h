#pragma once

// The screen description of the manual whose folder the test opened (ExeDir), read from its
// bundle as the main window reads it.

#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/paths.h"
#include "screen/screen_description.h"

#include <string>

inline TScreenDescription ReadManualDescription()
{
    TReadBin bundle;
    bundle.Open(ExeDir + "Mev.dhl");
    std::string block;
    const int size = bundle.ReadToBuffer("Struct.cfs", block);
    TDynamicStringArray lines;
    DecodeCfs(block, size, lines, true);
    TScreenDescription desc;
    ReadHeader(lines, desc);
    ReadElements(lines, desc);
    return desc;
}
