// Peak memory of decoding one picture at the decode limit (16384 × 8192, 512 MiB of RGBA) from
// a file of a few megabytes at most, per format and layout: what a crafted file costs beyond
// the picture itself. Each file is decoded in a fresh process; the figure is its high-water
// mark of resident memory minus what it held before decoding, in MiB and as a multiple of the
// 512 MiB picture. Prints figures, asserts nothing.
//   decode_peak             make the files in a temp folder and measure each
//   decode_peak FILE        measure one (the child's work)
#include <gif_lib.h>
#include <png.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "image/decode.hpp"

namespace {

namespace fs = std::filesystem;
// 16384 × 8192 × 4 bytes is 536870912, the 512 MiB that measure divides by, so a change of either
// side has to reach that divisor too.
constexpr uint32_t kW = 16384;
constexpr uint32_t kH = 8192;

// The key is matched at the start of a line and needs its colon. std::stod skips the padding and
// stops at the unit, so "VmRSS:   2048 kB" gives 2.0; a key not found gives 0.
double status_mib(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size())) / 1024;
    return 0;
}

// One zero row serves for the whole height, which deflate shrinks to very little. channels has to
// agree with colour, because libpng reads a full row of that format from the buffer.
void write_png(const fs::path& path, int colour, int channels, int interlace) {
    FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, kW, kH, 8, colour, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    const std::vector<uint8_t> row(std::size_t(kW) * channels, 0);
    const int passes = png_set_interlace_handling(png);
    // Adam7 takes 7 passes and a plain file 1. Each pass is given every full-width row, and libpng
    // picks out the pixels that belong to it.
    for (int p = 0; p < passes; ++p)
        for (uint32_t y = 0; y < kH; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

void write_jpeg(const fs::path& path, int components, bool progressive) {
    FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = kW;
    c.image_height = kH;
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    // jpeg_set_defaults halves the chroma of RGB input, so this has to follow it. With factors of
    // 1 all components keep full resolution.
    for (int i = 0; i < c.num_components; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    // A progressive file makes a libjpeg decoder hold the coefficients of the whole picture, 2
    // bytes each: 768 MiB for three full-size components, 256 MiB for grey.
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(std::size_t(kW) * components, 128);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// rows_per_strip sets how much one strip unpacks to: kH rows of RGBA are a single strip of 512
// MiB, while 64 rows of grey are 1 MiB, in 128 strips.
void write_tiff(const fs::path& path, int channels, uint32_t rows_per_strip) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kW);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kH);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    // RGB photometric accounts for three samples only, so the fourth has to be declared, here as
    // alpha that is not premultiplied.
    if (channels == 4) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
    std::vector<uint8_t> row(std::size_t(kW) * channels, 0);
    for (uint32_t y = 0; y < kH; ++y) TIFFWriteScanline(t, row.data(), y, 0);
    TIFFClose(t);
}

void write_gif(const fs::path& path) {
    int error = 0;
    GifFileType* g = EGifOpenFileName(path.c_str(), false, &error);
    GifColorType colours[2] = {{0, 0, 0}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    // The width 16383 has to be the same for the screen, the image and each line written.
    EGifPutScreenDesc(g, 16383, kH, 1, 0, map);
    EGifPutImageDesc(g, 0, 0, 16383, kH, false, nullptr);
    std::vector<GifPixelType> row(16383, 0);
    for (uint32_t y = 0; y < kH; ++y) EGifPutLine(g, row.data(), 16383);
    EGifCloseFile(g, &error);
    GifFreeMapObject(map);
}

// WebP's sides end at 16383: 16383 × 8192, a little under the limit.
void write_webp(const fs::path& path) {
    const int w = 16383;
    // The encoder takes the whole picture at once, so this process briefly holds nearly 512 MiB
    // itself.
    std::vector<uint8_t> px(std::size_t(w) * kH * 4, 0);
    for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    uint8_t* out = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(px.data(), w, kH, w * 4, &out);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(out), long(size));
    WebPFree(out);
}

int measure(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // Taken after the file is read, so its bytes count as held before. The later figure is a
    // high-water mark, which keeps buffers the decoder has already freed.
    const double before = status_mib("VmRSS:");
    const auto decoded = kelpmoor_lib::image::decode_image(bytes);
    const double peak = status_mib("VmHWM:") - before;
    std::printf("%-28s %8.1f KiB file  %s  peak +%7.1f MiB  %.2f x 512 MiB\n",
                fs::path(path).filename().c_str(), static_cast<double>(bytes.size()) / 1024.0,
                decoded ? "decoded" : "refused", peak, peak / 512.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2) return measure(argv[1]);
    const fs::path dir = fs::temp_directory_path() / ("decode_peak-" + std::to_string(getpid()));
    fs::create_directories(dir);
    write_png(dir / "png-rgba.png", PNG_COLOR_TYPE_RGB_ALPHA, 4, PNG_INTERLACE_NONE);
    write_png(dir / "png-grey.png", PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE);
    write_png(dir / "png-rgba-interlaced.png", PNG_COLOR_TYPE_RGB_ALPHA, 4, PNG_INTERLACE_ADAM7);
    write_jpeg(dir / "jpeg-rgb-baseline.jpg", 3, false);
    write_jpeg(dir / "jpeg-rgb-progressive.jpg", 3, true);
    write_jpeg(dir / "jpeg-grey-progressive.jpg", 1, true);
    write_tiff(dir / "tiff-rgba-one-strip.tif", 4, kH);
    write_tiff(dir / "tiff-grey-strips.tif", 1, 64);
    write_gif(dir / "gif.gif");
    write_webp(dir / "webp-lossless.webp");
    for (const auto& entry : fs::directory_iterator(dir)) {
        const pid_t child = fork();
        if (child == 0) {
            // exec gives the child a new address space, so the memory the writers used here stays
            // out of its high-water mark.
            execl(argv[0], argv[0], entry.path().c_str(), nullptr);
            _exit(127);
        }
        int status = 0;
        // Waiting here keeps one decode running at a time, and the folder in place until the last
        // child has read its file.
        waitpid(child, &status, 0);
    }
    fs::remove_all(dir);
    return 0;
}
