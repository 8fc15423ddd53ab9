/*
 * Serialises an AttributedString to a compact binary form and reads it back. The encoding is the
 * text with a 64-bit length prefix, then the run count, then each run's length and attributes,
 * with every optional part preceded by a one-byte present flag. Integers and doubles are copied as
 * their in-memory bytes, so both ends share the host's byte order and layout. Decoding checks
 * every read against the remaining bytes and every enum byte against its range, and returns
 * nothing on any mismatch. Encoder and decoder must therefore keep the same field order.
 */
#include "platform/documents/styled_text_wire.h"

#include <cstdint>
#include <cstring>

namespace vrix {

namespace {

class Writer {
public:
    void u8(std::uint8_t v) { out.push_back(static_cast<char>(v)); }
    // Copies the value's bytes exactly as they lie in memory, with no byte-order conversion.
    void u64(std::uint64_t v) { raw(&v, sizeof v); }
    void f64(double v) { raw(&v, sizeof v); }
    void text(std::string_view s) {
        u64(s.size());
        out.append(s);
    }
    std::string out;

private:
    void raw(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
};

class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}
    bool u8(std::uint8_t& v) { return raw(&v, sizeof v); }
    bool u64(std::uint64_t& v) { return raw(&v, sizeof v); }
    bool f64(double& v) { return raw(&v, sizeof v); }
    // pos_ never passes the data's size, so the remaining count cannot wrap. A length larger than
    // what is left fails instead of reading too far.
    bool text(std::string& s) {
        std::uint64_t n = 0;
        if (!u64(n) || n > data_.size() - pos_)
            return false;
        s.assign(data_.substr(pos_, static_cast<size_t>(n)));
        pos_ += static_cast<size_t>(n);
        return true;
    }
    bool done() const { return pos_ == data_.size(); }

private:
    // Reports failure without moving pos_, so a short read leaves the position where it was.
    bool raw(void* p, size_t n) {
        if (n > data_.size() - pos_)
            return false;
        std::memcpy(p, data_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    std::string_view data_;
    size_t pos_ = 0;
};

} // namespace

std::string encodeStyledText(const AttributedString& text) {
    Writer w;
    w.text(text.string());
    w.u64(text.runs().size());
    for (size_t i = 0; i < text.runs().size(); ++i) {
        const TextAttributes& a = text.runs()[i].attributes;
        w.u64(text.runRange(i).length);
        w.u8(a.font ? 1 : 0);
        if (a.font) {
            w.text(a.font->family);
            w.f64(a.font->size);
            // Bold is bit 1 and italic bit 2, so a bold italic font stores 3.
            w.u8(static_cast<std::uint8_t>((a.font->bold ? 1 : 0) | (a.font->italic ? 2 : 0)));
        }
        w.u8(a.foreground ? 1 : 0);
        if (a.foreground) {
            w.f64(a.foreground->red);
            w.f64(a.foreground->green);
            w.f64(a.foreground->blue);
            w.f64(a.foreground->alpha);
        }
        w.u8(a.paragraphStyle ? 1 : 0);
        if (a.paragraphStyle) {
            const ParagraphStyle& p = *a.paragraphStyle;
            // The six measures go in this fixed order, which the decoder reads back field by
            // field.
            for (double v : {p.lineSpacing, p.paragraphSpacingBefore, p.paragraphSpacing,
                             p.headIndent, p.firstLineHeadIndent, p.tailIndent}) {
                w.f64(v);
            }
            w.u8(static_cast<std::uint8_t>(p.alignment));
            w.u64(p.tabStops.size());
            for (const TabStop& t : p.tabStops) {
                w.f64(t.location);
                w.u8(static_cast<std::uint8_t>(t.alignment));
            }
        }
        w.u8(static_cast<std::uint8_t>(a.underline));
        w.u8(static_cast<std::uint8_t>(a.strikethrough));
    }
    return std::move(w.out);
}

std::optional<AttributedString> decodeStyledText(std::string_view bytes) {
    Reader r(bytes);
    std::string text;
    std::uint64_t runs = 0;
    // A run count above the text's byte count is refused up front, which bounds the loop before
    // any run is read.
    if (!r.text(text) || !r.u64(runs) || runs > text.size())
        return std::nullopt;
    AttributedString out;
    out.reserve(text.size());
    size_t offset = 0;
    // Every enum byte is accepted only from 0 to 3.
    auto enumValue = [](std::uint8_t v, std::uint8_t max) { return v <= max; };
    for (std::uint64_t i = 0; i < runs; ++i) {
        std::uint64_t length = 0;
        std::uint8_t flag = 0;
        TextAttributes a;
        // Each run must fit in the text not yet covered: with 10 bytes and an offset of 8, a run
        // of 3 fails.
        if (!r.u64(length) || length > text.size() - offset || !r.u8(flag))
            return std::nullopt;
        if (flag) {
            Font f;
            std::uint8_t traits = 0;
            if (!r.text(f.family) || !r.f64(f.size) || !r.u8(traits))
                return std::nullopt;
            f.bold = traits & 1;
            f.italic = traits & 2;
            a.font = f;
        }
        if (!r.u8(flag))
            return std::nullopt;
        if (flag) {
            Color c;
            if (!r.f64(c.red) || !r.f64(c.green) || !r.f64(c.blue) || !r.f64(c.alpha))
                return std::nullopt;
            a.foreground = c;
        }
        if (!r.u8(flag))
            return std::nullopt;
        if (flag) {
            ParagraphStyle p;
            std::uint8_t alignment = 0;
            std::uint64_t tabs = 0;
            // The tab count is capped at 4096, so a corrupt count cannot drive a long loop.
            if (!r.f64(p.lineSpacing) || !r.f64(p.paragraphSpacingBefore) ||
                !r.f64(p.paragraphSpacing) || !r.f64(p.headIndent) ||
                !r.f64(p.firstLineHeadIndent) || !r.f64(p.tailIndent) || !r.u8(alignment) ||
                !enumValue(alignment, 3) || !r.u64(tabs) || tabs > 4096) {
                return std::nullopt;
            }
            p.alignment = static_cast<TextAlignment>(alignment);
            for (std::uint64_t t = 0; t < tabs; ++t) {
                TabStop stop;
                std::uint8_t tabAlignment = 0;
                if (!r.f64(stop.location) || !r.u8(tabAlignment) || !enumValue(tabAlignment, 3)) {
                    return std::nullopt;
                }
                stop.alignment = static_cast<TextAlignment>(tabAlignment);
                p.tabStops.push_back(stop);
            }
            a.paragraphStyle = std::move(p);
        }
        std::uint8_t under = 0, strike = 0;
        if (!r.u8(under) || !r.u8(strike) || !enumValue(under, 3) || !enumValue(strike, 3)) {
            return std::nullopt;
        }
        a.underline = static_cast<LineStyle>(under);
        a.strikethrough = static_cast<LineStyle>(strike);
        out.append(std::string_view(text).substr(offset, static_cast<size_t>(length)), a);
        offset += static_cast<size_t>(length);
    }
    // Runs must cover the text exactly and no bytes may follow: runs of 4 and 5 over 10 bytes
    // leave the offset at 9 and fail.
    if (offset != text.size() || !r.done())
        return std::nullopt;
    return out;
}

} // namespace vrix
