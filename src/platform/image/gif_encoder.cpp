/*
 * Encodes an 8-bit image of one to four bands as a one-frame GIF with cgif. Grey images use a
 * fixed ramp and map each level directly; colour images get a palette from libimagequant, chosen
 * on a reduced copy, and are mapped through a cached nearest-entry search with Floyd-Steinberg
 * error diffusion. When any alpha is below 128, palette entry 0 is reserved for transparency and
 * every colour index moves up by one. After cgif writes the bytes, a graphic control extension
 * naming entry 0 transparent is spliced in. Failures throw ImageError.
 */
#include "platform/image/gif_encoder.h"

#include "platform/image/image.h"

#include <algorithm>
#include <array>
#include <cgif.h>
#include <cstdint>
#include <libimagequant.h>
#include <memory>
#include <vector>

namespace vrix {

namespace {

using vips::VImage;

constexpr int sampleSide = 512; // the palette is chosen on a copy at most this large

// Let unique_ptr free the libimagequant objects on every throw path below.
struct AttributesDeleter {
    void operator()(liq_attr* attributes) const { liq_attr_destroy(attributes); }
};
struct InputDeleter {
    void operator()(liq_image* input) const { liq_image_destroy(input); }
};
struct ResultDeleter {
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};

struct Palette {
    std::vector<std::array<int, 3>> colours;
};

// Opaque RGBA, as libimagequant takes it.
VImage opaqueRgba(VImage image) {
    // Two or four bands means the last one is alpha; it is dropped, and grey is then copied into
    // three bands.
    if (image.bands() == 2 || image.bands() == 4)
        image = image.extract_band(0, VImage::option()->set("n", image.bands() - 1));
    if (image.bands() == 1)
        image = image.bandjoin({image, image});
    // The constant 255 alpha makes every pixel opaque to the quantiser, so transparent areas still
    // count toward the palette by their colour.
    return image.bandjoin_const({255.0});
}

Palette quantisedPalette(const VImage& image, int maxColours) {
    VImage sample = image;
    if (std::max(image.width(), image.height()) > sampleSide)
        sample = image.thumbnail_image(sampleSide, VImage::option()->set("height", sampleSide));
    // sample is declared before the quantiser objects and so outlives them, keeping the pixels the
    // liq image points at valid.
    sample = opaqueRgba(sample).copy_memory();
    const unsigned char* pixels = pixelData(sample);

    std::unique_ptr<liq_attr, AttributesDeleter> attributes(liq_attr_create());
    if (!attributes)
        throw ImageError("GIF: no quantiser");
    // 10 is libimagequant's fastest speed setting.
    liq_set_speed(attributes.get(), 10);
    liq_set_max_colors(attributes.get(), maxColours);
    std::unique_ptr<liq_image, InputDeleter> input(
        liq_image_create_rgba(attributes.get(), pixels, sample.width(), sample.height(), 0));
    if (!input)
        throw ImageError("GIF: quantiser refused the image");
    liq_result* rawResult = nullptr;
    // The result is taken into ownership only after success, since a failed call leaves rawResult
    // unusable.
    if (liq_image_quantize(input.get(), attributes.get(), &rawResult) != LIQ_OK || !rawResult)
        throw ImageError("GIF: quantisation failed");
    std::unique_ptr<liq_result, ResultDeleter> result(rawResult);
    const liq_palette* found = liq_get_palette(result.get());
    Palette palette;
    for (unsigned i = 0; i < found->count; ++i)
        palette.colours.push_back({found->entries[i].r, found->entries[i].g, found->entries[i].b});
    // An empty palette would leave indices with nothing to refer to, so black is kept as the
    // single entry.
    if (palette.colours.empty())
        palette.colours.push_back({0, 0, 0});
    return palette;
}

// Nearest palette entry of a colour, remembered per 15-bit cell.
class NearestColour {
public:
    // 32768 cells, one for each 15-bit key; -1 marks a cell not yet searched.
    explicit NearestColour(const Palette& palette) : palette_(palette), cache_(32768, -1) {}

    int operator()(int r, int g, int b) {
        // The top five bits of each channel: r=200, g=100, b=50 give cells 25, 12 and 6, so key
        // 25<<10 | 12<<5 | 6 = 25990.
        const int key = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        int& entry = cache_[static_cast<std::size_t>(key)];
        if (entry < 0) {
            // The cell's centre, so the answer does not depend on which pixel came first.
            const int cr = (r & ~7) | 4, cg = (g & ~7) | 4, cb = (b & ~7) | 4;
            int best = 0;
            int bestDistance = 1 << 30;
            for (std::size_t i = 0; i < palette_.colours.size(); ++i) {
                const auto& c = palette_.colours[i];
                const int dr = c[0] - cr, dg = c[1] - cg, db = c[2] - cb;
                // Green counts most, then blue, then red; at most 9*255*255, far below the 1<<30
                // start. Ties keep the lower index because of the strict comparison.
                const int distance = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = static_cast<int>(i);
                }
            }
            entry = best;
        }
        return entry;
    }

private:
    // Only a reference: the palette must outlive this object, as it does in encodeGif, where it is
    // declared first.
    const Palette& palette_;
    std::vector<int> cache_;
};

int writeToString(void* context, const std::uint8_t* data, std::size_t size) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), size);
    return 0;
}

// Marks palette entry 0 as transparent with a graphic control extension placed right after the
// global colour table, ahead of the one image.
void declareTransparentEntry(std::string& gif) {
    // 6-byte header and 7-byte logical screen descriptor; byte 10 is the screen's packed flags.
    constexpr std::size_t screenEnd = 13;
    if (gif.size() <= screenEnd)
        throw ImageError("GIF: short output");
    const auto flags = static_cast<unsigned char>(gif[10]);
    std::size_t tableEnd = screenEnd;
    if (flags & 0x80)
        tableEnd += 3u * (std::size_t{1} << ((flags & 0x07) + 1));
    if (gif.size() <= tableEnd)
        throw ImageError("GIF: short output");
    // Introducer, label, block size 4, transparency flag set, delay 0, transparent index 0, block
    // terminator.
    gif.insert(tableEnd, std::string("\x21\xF9\x04\x01\x00\x00\x00\x00", 8));
}

} // namespace

std::string encodeGif(const VImage& image) {
    const int width = image.width();
    const int height = image.height();
    // GIF stores width and height in 16 bits.
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        throw ImageError("GIF: size out of range");
    const int bands = image.bands();
    const bool grey = bands <= 2;
    const bool hasAlpha = bands == 2 || bands == 4;
    const unsigned char* pixels = pixelData(image);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);

    bool transparent = false;
    // The scan stops at the first pixel whose alpha is under 128.
    if (hasAlpha)
        for (std::size_t i = 0; i < count && !transparent; ++i)
            transparent =
                pixels[i * static_cast<std::size_t>(bands) + static_cast<std::size_t>(bands - 1)] <
                128;
    // With transparency, entry 0 is the transparent one and the colours follow it.
    const int offset = transparent ? 1 : 0;

    Palette palette;
    if (grey) {
        for (int level = 0; level < 256 - offset; ++level) {
            // With entry 0 taken, the 255 remaining levels still span 0 to 255: level 254 gives
            // 255 and level 127 gives 127.
            const int value = offset ? level * 255 / 254 : level;
            palette.colours.push_back({value, value, value});
        }
    } else {
        palette = quantisedPalette(image, 256 - offset);
    }

    std::vector<std::uint8_t> indices(count);
    NearestColour nearest(palette);
    // Floyd-Steinberg error diffusion, errors in sixteenths, kept within a bound so flat areas
    // stay calm.
    const int channels = 3;
    // Two extra pixel slots, so pixel x sits at slot x+1 and its left and right neighbours always
    // exist at the edges.
    std::vector<int> current(static_cast<std::size_t>(width + 2) * channels, 0);
    std::vector<int> next(current.size(), 0);
    // Grey levels map almost exactly onto the ramp, so only colour images are dithered.
    const bool dither = !grey;
    for (int y = 0; y < height; ++y) {
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x);
            const unsigned char* p = pixels + at * static_cast<std::size_t>(bands);
            if (transparent && p[bands - 1] < 128) {
                indices[at] = 0;
                continue;
            }
            std::array<int, 3> wanted{};
            int* error = current.data() + static_cast<std::size_t>(x + 1) * channels;
            for (int c = 0; c < channels; ++c) {
                const int source = grey ? p[0] : p[c];
                wanted[static_cast<std::size_t>(c)] =
                    std::clamp(source + (dither ? std::clamp(error[c] / 16, -48, 48) : 0), 0, 255);
            }
            // With the offset, (v*254+127)/255 rounds onto the 255-level ramp: 255 gives 254,
            // which is stored as index 255 and holds value 255.
            const int index = grey ? (offset ? (wanted[0] * 254 + 127) / 255 : wanted[0])
                                   : nearest(wanted[0], wanted[1], wanted[2]);
            indices[at] = static_cast<std::uint8_t>(index + offset);
            if (!dither)
                continue;
            const auto& chosen = palette.colours[static_cast<std::size_t>(index)];
            for (int c = 0; c < channels; ++c) {
                const int difference =
                    wanted[static_cast<std::size_t>(c)] - chosen[static_cast<std::size_t>(c)];
                // Classic weights: 7/16 to the next pixel in this row, then 3/16, 5/16 and 1/16 to
                // the row below at left, centre and right.
                error[channels + c] += difference * 7;
                int* below = next.data() + static_cast<std::size_t>(x + 1) * channels;
                below[c - channels] += difference * 3;
                below[c] += difference * 5;
                below[c + channels] += difference;
            }
        }
        // Clearing next at the start of each row and then swapping makes current hold exactly the
        // errors pushed into the row about to be read.
        std::swap(current, next);
    }

    std::vector<std::uint8_t> table;
    // The transparent entry's own colour is black, ahead of the quantised or ramp colours.
    if (transparent)
        table.insert(table.end(), {0, 0, 0});
    for (const auto& colour : palette.colours)
        for (const int value : colour)
            table.push_back(static_cast<std::uint8_t>(value));

    std::string bytes;
    CGIF_Config config{};
    config.pGlobalPalette = table.data();
    config.numGlobalPaletteEntries = static_cast<std::uint16_t>(table.size() / 3);
    config.width = static_cast<std::uint16_t>(width);
    config.height = static_cast<std::uint16_t>(height);
    config.pWriteFn = writeToString;
    config.pContext = &bytes;
    CGIF* gif = cgif_newgif(&config);
    if (gif == nullptr)
        throw ImageError("GIF: cannot start");
    CGIF_FrameConfig frame{};
    frame.pImageData = indices.data();
    // cgif_close runs even when the frame fails, so the encoder is always released before anything
    // throws.
    const int added = cgif_addframe(gif, &frame);
    const int closed = cgif_close(gif);
    if (added != CGIF_OK || closed != CGIF_OK)
        throw ImageError("GIF: cannot encode");
    // The extension goes in only after cgif has produced the finished bytes, since it edits them
    // in place.
    if (transparent)
        declareTransparentEntry(bytes);
    return bytes;
}

} // namespace vrix
