// One PNG or JPEG decode cut in three steps, so that the pixels can be
// decoded on another thread while everything else stays on the engine's:
//
//   Begin  the header, the size checks and the new surface (engine thread);
//   Rows   the pixels, written into the surface's rows (any one thread);
//   End    the surface handed over, or the failure logged (engine thread).
//
// Rows touches only the decoder's own library state and the pixel block: no
// log, no counted reference, no engine object. The sequential decoders
// (DecodePngToSurface, DecodeJpegToSurface) run the same three steps in a
// row, so both ways give the same pixels and the same log lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/base/Streams.h"
#include "engine/resources/EngineImages.h"

// A picture file's bytes where a decoder reads them: a pack entry in its own
// memory stream, any other file read into bytes. Decoders keep pointers into
// it, so it stays where it was filled.
struct TPictureBytes {
    TPictureBytes() = default;
    TPictureBytes(const TPictureBytes&) = delete;
    TPictureBytes& operator=(const TPictureBytes&) = delete;

    std::unique_ptr<TStream> stream;
    std::string bytes;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

class TPictureDecoder {
public:
    virtual ~TPictureDecoder() = default;

    // Reads the header of the file in data (kept valid until the decoder
    // goes) and makes the surface. False, with one log line (module "IMAGE"
    // naming what), when the file is not of the decoder's kind, is damaged
    // before its pixels, is too large or finds no memory.
    virtual bool Begin(const uint8_t* data, size_t size, const std::string& what) = 0;
    // After a successful Begin, on any one thread: false when the pixel data
    // is damaged or truncated (the reason kept for End).
    virtual bool Rows() = 0;
    // After Rows: the surface when rowsDone; otherwise the failure is logged
    // as the sequential decoder logs it and surface is null.
    virtual bool End(bool rowsDone, Ref<ISurface>& surface) = 0;
};

// A decoder for kImageFormatPng or kImageFormatJpeg; null for other formats.
std::unique_ptr<TPictureDecoder> MakePictureDecoder(TImageFormat format);
