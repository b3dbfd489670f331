#pragma once

// The interface bundle (Mev.dhl): an index of named members followed by their bytes, stored as
// they are. The look of every window (its coded configuration file, its pictures, the icon)
// comes out of it by member name.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TMemoryStream;

// One member of the bundle's index.
struct RBin {
    std::string Name;        // Windows-1251, cut at its first NUL
    std::int32_t Offset = 0; // from the start of the file
    std::int32_t Size = 0;
};

// The index, in file order.
using TDynamicBinArray = std::vector<RBin>;

// Reader of the interface bundle: reads the index once, then hands out members by name (compared
// without regard to letter case; the first of equal names wins). It keeps no file open between
// calls; every read opens, reads and closes the bundle by itself.
class TReadBin {
public:
    TReadBin() = default;

    // Remembers the bundle's path (Windows form, Windows-1251) and reads its index, replacing any
    // index read before. A missing file throws EFOpenError; a short or damaged index keeps the
    // complete member headers read so far and throws EInOutError.
    void Open(const std::string& fileName);

    bool Exists(std::string_view name) const;
    // Resizes the block to the member's size and fills it; the size, or -1 when there is no such
    // member or it cannot be read (the block is then left as it was).
    int ReadToBuffer(std::string_view name, std::string& block) const;
    // Replaces the stream's content with the member's bytes, position 0; false when there is no
    // such member or it cannot be read (the stream is then left as it was).
    bool ReadToStream(std::string_view name, TMemoryStream& stream) const;

    const std::string& FileName() const { return m_fileName; }
    const TDynamicBinArray& Items() const { return m_items; }

private:
    // The index of the first member of that name, or -1.
    int Find(std::string_view name) const;
    // The member's bytes; false when they cannot be read whole.
    bool ReadMember(const RBin& item, std::string& bytes) const;

    std::string m_fileName;
    TDynamicBinArray m_items;
};

// The one reader of the main viewer, made by the start-up and kept until shutdown.
extern std::unique_ptr<TReadBin> ReadBin;
// The block that configuration files are read into before they are decoded, reused from one file
// to the next; BinSize is the size of the last member read into it, or -1.
extern std::string BinBuffer;
extern int BinSize;
