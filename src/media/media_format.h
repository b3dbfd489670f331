#pragma once

// What a media file's own header says it holds: the container, the codecs of its streams and the
// size of its picture. The player needs it where the media framework only says that a file did not
// play: a file whose header is whole but which still does not play wants a decoder, and the reader
// is told which format that is and which Debian package decodes it.

#include <string>
#include <string_view>

struct RMediaFormat {
    bool Known = false;     // a container or stream this reader recognises, with its header whole
    bool HasVideo = false;  // the header declares a video stream
    bool HasAudio = false;
    int Width = 0;          // of the picture, when the header gives it
    int Height = 0;
    std::string VideoCodec; // a readable name, such as "MPEG-4 (XVID)"; empty without video
    std::string AudioCodec; // such as "PCM" or "MP3"; empty without sound
    std::string Container;  // "AVI", "WAV", "MP3", ...
};

// Reads the first bytes of a file (native path); an unreadable file is not Known.
RMediaFormat ReadMediaFormat(const std::string& nativePath);
// The same from bytes already read (the start of a file).
RMediaFormat ParseMediaFormat(std::string_view head);

// The codec of a stream, as the reader is told it: the container and the codec ("AVI, видео
// MPEG-4 (XVID)"), Windows-1251.
std::string DescribeStream(const RMediaFormat& format, bool video);
// The Debian package with the decoder of that stream for the media framework in use.
std::string DecoderPackage(const RMediaFormat& format, bool video);
