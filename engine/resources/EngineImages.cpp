#include "engine/resources/EngineImages.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "core/base/DataDamage.h"
#include "core/base/Log.h"
#include "core/base/Streams.h"
#include "engine/resources/DecodeAhead.h"
#include "engine/resources/PictureDecoder.h"

// After <cstdio>: the libjpeg header uses FILE.
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

// libpng and libjpeg report errors by longjmp. Every function below that calls
// setjmp keeps only trivially destructible locals, so a jump never skips a
// destructor; buffers and surfaces live in the caller's frame.

namespace {

// Larger pictures are refused before any pixel memory is taken, so a damaged
// header cannot ask for gigabytes.
constexpr uint32_t kMaxSide = 16384;
constexpr uint64_t kMaxPixels = uint64_t{1} << 26;

void LogImage(const std::string& message) {
    Log("IMAGE", message);
}

// The picture in the file what is damaged.
void LogFailure(const char* kind, const std::string& what, const char* reason) {
    LogImage("cannot decode " + std::string(kind) + " \"" + what + "\": " + reason);
    ReportDataDamage(what, reason);
}

bool SizeAllowed(uint32_t width, uint32_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           uint64_t{width} * height <= kMaxPixels;
}

// A surface of the given size; null (and a log line) when memory runs out.
Ref<ISurface> NewSurface(uint32_t width, uint32_t height, const char* kind,
                         const std::string& what) {
    try {
        Ref<TSurface> surface = CreateObject<TSurface>();
        surface->SetSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
        if (!surface->HasPixels()) return nullptr;
        return surface;
    } catch (const std::bad_alloc&) {
        LogImage("cannot decode " + std::string(kind) + " \"" + what + "\": out of memory");
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// PNG

struct TPngSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
    char message[128];
};

void PngError(png_structp png, png_const_charp message) {
    auto* source = static_cast<TPngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message ? message : "error");
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->pos) png_error(png, "file is truncated");
    std::memcpy(out, source->data + source->pos, count);
    source->pos += count;
}

// Reads the header and sets the transforms that give 8-bit channels in the
// byte order of a pixel word: palette, grey, low depths and tRNS expanded,
// 16-bit reduced to the high byte, alpha 255 added where there is none.
bool PngReadHeader(png_structp png, png_infop info, uint32_t& width, uint32_t& height,
                   int& passes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, png_get_error_ptr(png), PngRead);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    const bool hasAlpha =
        (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if constexpr (std::endian::native == std::endian::little) {
        png_set_bgr(png);  // bytes B G R A
        if (!hasAlpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    } else {
        if (!hasAlpha)
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);  // bytes A R G B
        else
            png_set_swap_alpha(png);
    }
    passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t{width} * 4) png_error(png, "unexpected row layout");
    return true;
}

// Reads the rows from..to-1 of the sequence png_read_image reads (every row
// of each interlace pass in turn, passes * height of them), then, with the
// last of them, the end of the file.
bool PngReadRows(png_structp png, png_infop info, png_bytepp rows, uint32_t height, int passes,
                 uint64_t from, uint64_t to) {
    if (setjmp(png_jmpbuf(png))) return false;
    const uint64_t count = uint64_t{height} * static_cast<uint64_t>(passes);
    if (from >= count) return true;
    for (uint64_t row = from; row < to && row < count; ++row)
        png_read_row(png, rows[row % height], nullptr);
    if (to >= count) png_read_end(png, info);
    return true;
}

struct TPngGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~TPngGuard() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// ---------------------------------------------------------------------------
// JPEG

struct TJpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegFail(j_common_ptr cinfo) {
    auto* error = reinterpret_cast<TJpegError*>(cinfo->err);
    cinfo->err->format_message(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

// The default handler prints and exits the process; here an error jumps back
// to the decoder.
void JpegErrorExit(j_common_ptr cinfo) {
    JpegFail(cinfo);
}

// Warnings are ignored, except the ones that mean the data ends early: the
// library would fill the rest with grey, this decoder refuses the file.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) JpegFail(cinfo);
    ++cinfo->err->num_warnings;
}

bool JpegReadHeader(jpeg_decompress_struct* cinfo, TJpegError* error, const uint8_t* data,
                    size_t size, uint32_t& width, uint32_t& height) {
    if (setjmp(error->jump)) return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    // Straight into pixel words: B G R A bytes (A R G B on big-endian
    // machines), alpha 255; grey pictures are widened by the library.
    cinfo->out_color_space =
        std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    jpeg_calc_output_dimensions(cinfo);
    width = cinfo->output_width;
    height = cinfo->output_height;
    return true;
}

bool JpegStart(jpeg_decompress_struct* cinfo, TJpegError* error) {
    if (setjmp(error->jump)) return false;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != 4) JpegFail(reinterpret_cast<j_common_ptr>(cinfo));
    return true;
}

bool JpegReadRows(jpeg_decompress_struct* cinfo, TJpegError* error, JSAMPROW* rows) {
    if (setjmp(error->jump)) return false;
    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION done = cinfo->output_scanline;
        if (jpeg_read_scanlines(cinfo, rows + done, cinfo->output_height - done) == 0)
            JpegFail(reinterpret_cast<j_common_ptr>(cinfo));
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

struct TJpegGuard {
    jpeg_decompress_struct cinfo;
    TJpegError error;
    TJpegGuard() {
        std::memset(&cinfo, 0, sizeof cinfo);
        std::memset(&error, 0, sizeof error);
        cinfo.err = jpeg_std_error(&error.mgr);
        error.mgr.error_exit = JpegErrorExit;
        error.mgr.emit_message = JpegEmitMessage;
    }
    ~TJpegGuard() { jpeg_destroy_decompress(&cinfo); }
};

// The whole stream as bytes.
std::string ReadStream(TStream& stream) {
    stream.SetPosition(0);
    return ReadAllText(stream);
}

}  // namespace

// ---------------------------------------------------------------------------
// Decoders

namespace {

std::atomic<uint64_t> decodeCount{0};

// The rows of a new surface, top first, as the libraries take them.
template <class TRow>
std::vector<TRow> RowsOf(ISurface& surface) {
    std::vector<TRow> rows(static_cast<size_t>(surface.GetHeight()));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = reinterpret_cast<TRow>(surface.GetScanLine(static_cast<int32_t>(y)));
    return rows;
}

class TPngDecoder final : public TPictureDecoder {
public:
    bool Begin(const uint8_t* data, size_t size, const std::string& what) override {
        decodeCount.fetch_add(1, std::memory_order_relaxed);
        what_ = what;
        if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
            LogFailure("PNG", what, "not a PNG file");
            return false;
        }
        source_ = TPngSource{data, size, 0, {}};
        guard_.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source_, PngError, PngWarning);
        if (guard_.png) guard_.info = png_create_info_struct(guard_.png);
        if (!guard_.info) {
            LogFailure("PNG", what, "out of memory");
            return false;
        }
        uint32_t width = 0, height = 0;
        if (!PngReadHeader(guard_.png, guard_.info, width, height, passes_)) {
            LogFailure("PNG", what, source_.message);
            return false;
        }
        if (!SizeAllowed(width, height)) {
            LogFailure("PNG", what, "picture too large");
            return false;
        }
        surface_ = NewSurface(width, height, "PNG", what);
        if (!surface_) return false;
        rows_ = RowsOf<png_bytep>(*surface_);
        // The first row here: the library takes its read buffer and the
        // inflate window with it, so Rows allocates nothing (a thread that
        // does would get an allocator arena of its own to keep).
        firstRowDone_ = PngReadRows(guard_.png, guard_.info, rows_.data(), height, passes_, 0, 1);
        return true;
    }

    bool Rows() override {
        return firstRowDone_ &&
               PngReadRows(guard_.png, guard_.info, rows_.data(),
                           static_cast<uint32_t>(rows_.size()), passes_, 1, UINT64_MAX);
    }

    bool End(bool rowsDone, Ref<ISurface>& surface) override {
        surface = nullptr;
        if (!rowsDone) {
            LogFailure("PNG", what_, source_.message);
            return false;
        }
        surface_->SetTransparent(true);
        surface = std::move(surface_);
        return true;
    }

private:
    // The library keeps pointers to source_: the decoder never moves.
    TPngSource source_{};
    TPngGuard guard_;
    int passes_ = 1;
    bool firstRowDone_ = false;
    std::vector<png_bytep> rows_;
    Ref<ISurface> surface_;
    std::string what_;
};

class TJpegDecoder final : public TPictureDecoder {
public:
    bool Begin(const uint8_t* data, size_t size, const std::string& what) override {
        decodeCount.fetch_add(1, std::memory_order_relaxed);
        what_ = what;
        if (!data || size < 3 || data[0] != 0xFF || data[1] != 0xD8) {
            LogFailure("JPEG", what, "not a JPEG file");
            return false;
        }
        uint32_t width = 0, height = 0;
        if (!JpegReadHeader(&guard_.cinfo, &guard_.error, data, size, width, height)) {
            LogFailure("JPEG", what, guard_.error.message);
            return false;
        }
        if (!SizeAllowed(width, height)) {
            LogFailure("JPEG", what, "picture too large");
            return false;
        }
        surface_ = NewSurface(width, height, "JPEG", what);
        if (!surface_) return false;
        rows_ = RowsOf<JSAMPROW>(*surface_);
        // The library takes its working memory when it starts: here, so that
        // Rows allocates nothing (see TPngDecoder::Begin).
        started_ = JpegStart(&guard_.cinfo, &guard_.error);
        return true;
    }

    bool Rows() override {
        return started_ && JpegReadRows(&guard_.cinfo, &guard_.error, rows_.data());
    }

    bool End(bool rowsDone, Ref<ISurface>& surface) override {
        surface = nullptr;
        if (!rowsDone) {
            LogFailure("JPEG", what_, guard_.error.message);
            return false;
        }
        surface_->SetTransparent(false);
        surface = std::move(surface_);
        return true;
    }

private:
    // The library's error manager points into guard_: the decoder never moves.
    TJpegGuard guard_;
    bool started_ = false;
    std::vector<JSAMPROW> rows_;
    Ref<ISurface> surface_;
    std::string what_;
};

bool DecodeInOneGo(TPictureDecoder& decoder, const uint8_t* data, size_t size,
                   const std::string& what, Ref<ISurface>& surface) {
    surface = nullptr;
    if (!decoder.Begin(data, size, what)) return false;
    const bool rowsDone = decoder.Rows();
    return decoder.End(rowsDone, surface);
}

}  // namespace

uint64_t ImageDecodeCount() {
    return decodeCount.load(std::memory_order_relaxed);
}

std::unique_ptr<TPictureDecoder> MakePictureDecoder(TImageFormat format) {
    switch (format) {
        case kImageFormatPng:
            return std::make_unique<TPngDecoder>();
        case kImageFormatJpeg:
            return std::make_unique<TJpegDecoder>();
        default:
            return nullptr;
    }
}

bool DecodePngToSurface(const uint8_t* data, size_t size, const std::string& what,
                        Ref<ISurface>& surface) {
    TPngDecoder decoder;
    return DecodeInOneGo(decoder, data, size, what, surface);
}

bool DecodeJpegToSurface(const uint8_t* data, size_t size, const std::string& what,
                         Ref<ISurface>& surface) {
    TJpegDecoder decoder;
    return DecodeInOneGo(decoder, data, size, what, surface);
}

// ---------------------------------------------------------------------------
// TImageResource

namespace {

// The file through the owner; false when it cannot be opened, which is
// logged once per load with the resource that asked for it (the widgets
// showing it stay blank). Reading errors raise.
bool OpenPictureFile(IResourceOwner* owner, const std::string& file, const std::string& resource,
                     TPictureBytes& out) {
    if (!owner) return false;
    out.stream = owner->OpenStream(file);
    if (!out.stream) {
        LogImage("the file \"" + file + "\" of the resource \"" + resource +
                 "\" is missing or cannot be opened");
        ReportDataDamage(file, "it is missing or cannot be opened");
        return false;
    }
    if (auto* memory = dynamic_cast<TMemoryStream*>(out.stream.get())) {
        out.data = memory->Memory();
        out.size = memory->Bytes().size();
    } else {
        out.bytes = ReadStream(*out.stream);
        out.data = reinterpret_cast<const uint8_t*>(out.bytes.data());
        out.size = out.bytes.size();
    }
    return true;
}

void LogUnreadable(const std::string& file, const std::exception& e) {
    LogImage("cannot read \"" + file + "\": " + e.what());
    ReportDataDamage(file, e.what());
}

// The file through the owner, decoded by decode; null when it cannot be
// opened or decoded.
template <class TDecode>
Ref<ISurface> OpenAndDecode(IResourceOwner* owner, const std::string& file, TDecode decode,
                            const std::string& resource) {
    try {
        TPictureBytes picture;
        if (!OpenPictureFile(owner, file, resource, picture)) return nullptr;
        Ref<ISurface> surface;
        decode(picture.data, picture.size, file, surface);
        return surface;
    } catch (const std::exception& e) {
        LogUnreadable(file, e);
        return nullptr;
    }
}

}  // namespace

int32_t TImageResource::GetWidth() {
    if (ahead_) FinishDecodeAhead();
    if (NeedsLoad()) Load();
    return width_;
}

int32_t TImageResource::GetHeight() {
    if (ahead_) FinishDecodeAhead();
    if (NeedsLoad()) Load();
    return height_;
}

Ref<ISurface> TImageResource::GetSurface() {
    if (ahead_) FinishDecodeAhead();
    if (NeedsLoad()) Load();
    return surface_;
}

void TImageResource::Load() {
    TResource::Load();
    LoadImage();
}

void TImageResource::Unload() {
    // What the job decodes is taken (and a failure logged) before it goes,
    // as if the picture had been decoded on demand.
    if (ahead_) FinishDecodeAhead();
    TResource::Unload();
    FreeImage();
}

std::shared_ptr<TPictureJob> TImageResource::StartDecodeAhead() {
    if (!NeedsLoad() || decoded_ || ahead_ || !Owner()) return nullptr;
    std::unique_ptr<TPictureDecoder> decoder = MakePictureDecoder(format_);
    if (!decoder) return nullptr;
    // From here on this is the load that the first use would make.
    TResource::Load();
    decoded_ = true;
    const std::string& file = FileName();
    try {
        auto picture = std::make_unique<TPictureBytes>();
        if (!OpenPictureFile(Owner(), file, GetName(), *picture)) return nullptr;
        if (!decoder->Begin(picture->data, picture->size, file)) return nullptr;
        ahead_ = std::make_shared<TPictureJob>(std::move(picture), std::move(decoder));
        return ahead_;
    } catch (const std::exception& e) {
        LogUnreadable(file, e);
        return nullptr;
    }
}

void TImageResource::FinishDecodeAhead() {
    if (!ahead_) return;
    const std::shared_ptr<TPictureJob> job = std::move(ahead_);
    job->RunOrWait();
    Ref<ISurface> surface;
    if (job->End(surface)) {
        surface_ = std::move(surface);
        width_ = surface_->GetWidth();
        height_ = surface_->GetHeight();
    }
}

bool TImageResource::IsAvailable() {
    if (!Owner()) return false;
    try {
        return Owner()->OpenStream(FileName()) != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

const TPropertyTable& TImageResource::Table() {
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<TImageResource>(TResource::Table())
            .Field("format", &TImageResource::format_, kImageFormatUnknown).Enum(kImageFormatNames)
            .Build();
    // clang-format on
    return table;
}

void TImageResource::LoadImage() {
    if (decoded_) return;
    decoded_ = true;
    switch (format_) {
        case kImageFormatPng:
            LoadPNG();
            break;
        case kImageFormatJpeg:
            LoadJPEG();
            break;
        case kImageFormatJpng:
            LoadJPNG();
            break;
        default:
            break;
    }
}

void TImageResource::FreeImage() {
    surface_ = nullptr;
    decoded_ = false;
}

void TImageResource::LoadPNG() {
    surface_ = OpenAndDecode(Owner(), FileName(), DecodePngToSurface, GetName());
    if (surface_) {
        width_ = surface_->GetWidth();
        height_ = surface_->GetHeight();
    }
}

void TImageResource::LoadJPEG() {
    surface_ = OpenAndDecode(Owner(), FileName(), DecodeJpegToSurface, GetName());
    if (surface_) {
        width_ = surface_->GetWidth();
        height_ = surface_->GetHeight();
    }
}

void TImageResource::LoadJPNG() {
    const std::string& file = FileName();
    Ref<ISurface> mask = OpenAndDecode(Owner(), file, DecodePngToSurface, GetName());
    if (!mask) return;
    const std::string colorFile =
        (file.size() > 4 ? file.substr(0, file.size() - 4) : std::string()) + ".jpg";
    Ref<ISurface> color = OpenAndDecode(Owner(), colorFile, DecodeJpegToSurface, GetName());
    if (!color) return;

    // The colour picture gives the size; the mask's red channel the opacity.
    // Where a smaller mask has no pixel the picture stays opaque.
    const int32_t width = color->GetWidth();
    const int32_t height = color->GetHeight();
    const int32_t maskWidth = std::min(width, mask->GetWidth());
    const int32_t maskHeight = std::min(height, mask->GetHeight());
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* row = color->GetScanLine(y);
        const uint32_t* maskRow = y < maskHeight ? mask->GetScanLine(y) : nullptr;
        int32_t x = 0;
        if (maskRow) {
            for (; x < maskWidth; ++x)
                row[x] = (row[x] & 0x00FFFFFFu) | ((maskRow[x] << 8) & 0xFF000000u);
        }
        // JPEG pixels already carry alpha 255.
    }
    if (mask->GetWidth() != width || mask->GetHeight() != height) {
        LogImage("mask \"" + file + "\" is " + std::to_string(mask->GetWidth()) + "x" +
                 std::to_string(mask->GetHeight()) + ", its picture " + std::to_string(width) +
                 "x" + std::to_string(height));
    }
    color->SetTransparent(true);
    surface_ = std::move(color);
    width_ = width;
    height_ = height;
}
