/*
 * Tells the container, codecs and picture size from the first 64 KiB of a media file.
 * ReadMediaFormat fetches those bytes and ParseMediaFormat chooses a parser by the leading
 * signature, leaving the weak MPEG audio sync test for last. The RIFF parsers set Known only when
 * the stream format they need lies within the bytes at hand. DecoderPackage compares codec names
 * as literal text, so a name changed in AudioTagName or VideoCodecName has to change there too.
 */
#include "media/media_format.h"

#include "data/text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// Enough of a file for the headers of an AVI file with a few streams.
constexpr std::size_t kHeadSize = 64 * 1024;

std::uint32_t Le32(std::string_view s, std::size_t at)
{
    // A field cut off by the end of the bytes reads as 0, so callers that must tell a real 0 from
    // a short read check the length themselves.
    if (at + 4 > s.size()) return 0;
    // Each byte passes through uint8_t because a plain char of 0x80 or more may be negative and
    // would smear ones over the higher bytes.
    return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8 |
           static_cast<std::uint8_t>(s[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24;
}

std::uint16_t Le16(std::string_view s, std::size_t at)
{
    if (at + 2 > s.size()) return 0;
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8);
}

std::string AudioTagName(std::uint16_t tag)
{
    switch (tag) {
    case 0x0001: return "PCM";
    case 0x0002: return "MS ADPCM";
    case 0x0003: return "IEEE float";
    case 0x0006: return "A-law";
    case 0x0007: return "mu-law";
    case 0x0011: return "IMA ADPCM";
    case 0x0031: return "GSM 6.10";
    case 0x0050: return "MPEG Layer II";
    case 0x0055: return "MP3";
    case 0x0161: return "Windows Media Audio";
    case 0x2000: return "AC-3";
    default: break;
    }
    // The tag has 16 bits, so the text is at most "0x", four digits and the terminator: 7 bytes of
    // the 16.
    char name[16];
    std::snprintf(name, sizeof name, "0x%04X", tag);
    return name;
}

std::string VideoCodecName(std::string_view fourcc)
{
    std::string code;
    // Upper case lets "xvid" match the table, and the padding goes afterwards, so "DIB " becomes
    // "DIB".
    for (char c : fourcc) code += AsciiUpper(c);
    while (!code.empty() && (code.back() == ' ' || code.back() == '\0')) code.pop_back();
    if (code.empty() || code == "DIB" || code == "RGB" || code == std::string(4, '\0')) return "RGB";
    struct RName {
        const char* code;
        const char* name;
    };
    static constexpr RName kNames[] = {
        {"XVID", "MPEG-4"}, {"DIVX", "MPEG-4"}, {"DX50", "MPEG-4"}, {"FMP4", "MPEG-4"}, {"MP4V", "MPEG-4"},
        {"IV50", "Indeo 5"}, {"IV41", "Indeo 4"}, {"IV32", "Indeo 3"}, {"IV31", "Indeo 3"}, {"CVID", "Cinepak"},
        {"MSVC", "Microsoft Video 1"}, {"CRAM", "Microsoft Video 1"}, {"MJPG", "Motion JPEG"},
        {"MP42", "MS MPEG-4"}, {"MP43", "MS MPEG-4"}, {"WMV1", "Windows Media Video"}, {"WMV2", "Windows Media Video"},
        {"WMV3", "Windows Media Video"}, {"H264", "H.264"}, {"X264", "H.264"}, {"AVC1", "H.264"},
    };
    // The code stays in the result: "MJPG" gives "Motion JPEG (MJPG)", the very text
    // DecoderPackage looks for.
    for (const auto& n : kNames)
        if (code == n.code) return std::string(n.name) + " (" + code + ")";
    return code;
}

RMediaFormat ParseWave(std::string_view s)
{
    RMediaFormat f;
    f.Container = "WAV";
    for (std::size_t at = 12; at + 8 <= s.size();) {
        const std::string_view id = s.substr(at, 4);
        const std::uint32_t size = Le32(s, at + 4);
        if (id == "fmt ") {
            // A format chunk that is too short or cut off leaves the container named but Known
            // false.
            if (size < 16 || at + 8 + 16 > s.size()) return f;
            f.Known = true;
            f.HasAudio = true;
            f.AudioCodec = AudioTagName(Le16(s, at + 8));
            return f;
        }
        at += 8 + size + (size & 1);
    }
    return f;
}

// The chunks of an AVI file's header list, nested lists entered; movi and idx1 end the walk.
void WalkAvi(std::string_view s, std::size_t at, std::size_t end, RMediaFormat& f, std::string& streamType)
{
    // A list may declare more bytes than were read, so its end is held to the data.
    end = std::min(end, s.size());
    while (at + 8 <= end) {
        const std::string_view id = s.substr(at, 4);
        const std::uint32_t size = Le32(s, at + 4);
        const std::size_t body = at + 8;
        if (id == "LIST") {
            if (body + 4 > end) return;
            const std::string_view kind = s.substr(body, 4);
            if (kind == "movi") return;
            // A list's body opens with its four-byte kind, so the nested chunks start at body + 4.
            // The shared streamType outlives the nested call and ties each strf to the strh before
            // it.
            WalkAvi(s, body + 4, body + size, f, streamType);
        } else if (id == "avih") {
            // The height ends at offset 40, so both fields must be present before either is taken.
            if (body + 40 > s.size()) return;
            f.Width = static_cast<int>(Le32(s, body + 32));
            f.Height = static_cast<int>(Le32(s, body + 36));
        } else if (id == "strh") {
            if (body + 8 > s.size()) return;
            streamType = std::string(s.substr(body, 4));
            // A provisional name from the handler; a strf with its own character code replaces it
            // below.
            if (streamType == "vids") f.VideoCodec = VideoCodecName(s.substr(body + 4, 4));
        } else if (id == "strf") {
            if (streamType == "vids" && body + 20 <= s.size()) {
                f.HasVideo = true;
                f.Known = true;
                // The compression of the picture format names the decoder; the stream header's
                // handler may be empty.
                const std::string_view compression = s.substr(body + 16, 4);
                // Values 0 to 3 are plain numbers, not four characters, so the handler's name
                // stands; "XVID" reads as a far larger number. With several streams of a kind, the
                // last one read gives the codec.
                if (Le32(compression, 0) > 3) f.VideoCodec = VideoCodecName(compression);
                if (f.VideoCodec.empty()) f.VideoCodec = "RGB";
            } else if (streamType == "auds" && body + 2 <= s.size()) {
                f.HasAudio = true;
                f.Known = true;
                f.AudioCodec = AudioTagName(Le16(s, body));
            }
        }
        // Chunks are padded to an even length: a body of 5 bytes is followed by one filler byte,
        // so the next chunk starts at body + 6.
        at = body + size + (size & 1);
    }
}

RMediaFormat ParseMpegAudio(std::string_view s)
{
    RMediaFormat f;
    std::size_t at = 0;
    if (s.substr(0, 3) == "ID3" && s.size() >= 10) {
        const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[i]) & 0x7F); };
        // An ID3v2 size holds seven bits a byte and leaves out the 10-byte header. Size bytes 0,
        // 0, 2, 1 give 2 * 128 + 1 = 257, so the audio starts at 267.
        at = 10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9));
    }
    if (at + 2 > s.size()) {
        // A tag larger than the bytes read still says what the file is.
        if (at > 0) f = {true, false, true, 0, 0, {}, "MP3", "MP3"};
        return f;
    }
    const auto b0 = static_cast<std::uint8_t>(s[at]);
    const auto b1 = static_cast<std::uint8_t>(s[at + 1]);
    // A frame starts with eleven set bits: all of the first byte and the top three of the second.
    if (b0 != 0xFF || (b1 & 0xE0) != 0xE0) return f;
    // The layer field counts backwards: 0xFB gives 1, Layer III, and 0xFD gives 2, Layer II. The
    // reserved value 0 is turned away, and with it AAC in ADTS framing, which shares the sync
    // bits.
    const int layer = (b1 >> 1) & 3;
    if (layer == 0) return f;
    f.Known = true;
    f.HasAudio = true;
    f.Container = layer == 1 ? "MP3" : "MPEG audio";
    f.AudioCodec = layer == 1 ? "MP3" : layer == 2 ? "MPEG Layer II" : "MPEG Layer I";
    return f;
}

bool FfmpegBackend()
{
    const char* backend = std::getenv("QT_MEDIA_BACKEND");
    return backend && std::string_view(backend) == "ffmpeg";
}

} // namespace

RMediaFormat ParseMediaFormat(std::string_view s)
{
    if (s.size() >= 12 && s.substr(0, 4) == "RIFF") {
        if (s.substr(8, 4) == "WAVE") return ParseWave(s);
        if (s.substr(8, 4) == "AVI ") {
            RMediaFormat f;
            f.Container = "AVI";
            std::string streamType;
            WalkAvi(s, 12, s.size(), f, streamType);
            // A strh may have named a codec although no usable strf followed; clearing it keeps
            // the name empty when there is no video.
            if (!f.HasVideo) f.VideoCodec.clear();
            return f;
        }
        return {};
    }
    if (s.size() >= 4 && s.substr(0, 4) == "OggS") {
        RMediaFormat f;
        f.Known = true;
        f.Container = "Ogg";
        // Streams are found by searching the head for their identification headers instead of
        // walking the pages. Opus is tested after Vorbis and so wins if both occur.
        if (s.find("\x01vorbis") != std::string_view::npos) f.HasAudio = true, f.AudioCodec = "Vorbis";
        if (s.find("OpusHead") != std::string_view::npos) f.HasAudio = true, f.AudioCodec = "Opus";
        if (s.find("\x80theora") != std::string_view::npos) f.HasVideo = true, f.VideoCodec = "Theora";
        return f;
    }
    // The values follow the field order of RMediaFormat, so a field inserted there shifts this
    // list.
    if (s.size() >= 4 && s.substr(0, 4) == "fLaC") return {true, false, true, 0, 0, {}, "FLAC", "FLAC"};
    if (s.size() >= 4 && s[0] == 0 && s[1] == 0 && s[2] == 1 &&
        (static_cast<std::uint8_t>(s[3]) == 0xBA || static_cast<std::uint8_t>(s[3]) == 0xB3))
        return {true, true, static_cast<std::uint8_t>(s[3]) == 0xBA, 0, 0, "MPEG", "MPEG", "MPEG"};
    return ParseMpegAudio(s);
}

RMediaFormat ReadMediaFormat(const std::string& nativePath)
{
    std::ifstream in(nativePath, std::ios::binary);
    if (!in) return {};
    std::string head(kHeadSize, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer makes the read fail, yet gcount still tells how much arrived;
    // the cut keeps the filler zeros out of the parsing.
    head.resize(static_cast<std::size_t>(in.gcount()));
    return ParseMediaFormat(head);
}

std::string DescribeStream(const RMediaFormat& format, bool video)
{
    const std::string& codec = video ? format.VideoCodec : format.AudioCodec;
    // When both names agree one is enough: "MP3" and not "MP3" twice.
    if (codec.empty() || codec == format.Container) return format.Container;
    return format.Container + (video ? ", видео "_w : ", звук "_w) + codec;
}

// Picks the package by exact codec name once the backend is known. A missing codec is first
// replaced by a guess from the container: Ogg counts as Vorbis and gives the base plugins, another
// named container counts as PCM and gives the good ones, and an empty format matches nothing and
// ends at libav.
std::string DecoderPackage(const RMediaFormat& format, bool video)
{
    if (FfmpegBackend()) return "libavcodec-extra";
    std::string codec = video ? format.VideoCodec : format.AudioCodec;
    // Without a codec the container's own reader is wanted.
    if (codec.empty()) codec = format.Container == "Ogg" ? "Vorbis" : format.Container.empty() ? "" : "PCM";
    // The free formats of the period decode with the framework's own plugins; every other
    // codec needs the decoders of the libav plugin.
    static constexpr const char* kGood[] = {"PCM", "IEEE float", "A-law", "mu-law", "MP3", "MPEG Layer II",
                                           "MPEG Layer I", "FLAC", "RGB", "Motion JPEG (MJPG)"};
    for (const char* c : kGood)
        if (codec == c) return "gstreamer1.0-plugins-good";
    if (codec == "Vorbis" || codec == "Opus" || codec == "Theora") return "gstreamer1.0-plugins-base";
    return "gstreamer1.0-libav";
}
