// Font engine (first cut: fixed metrics while the FreeType back end lands).
#include "platform/font_engine.h"

#include <mutex>

namespace plat::font {

struct Font::Impl {
    FontRequest request;
    Metrics metrics;
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

std::shared_ptr<const Font> Font::Open(const FontRequest& request) {
    auto impl = std::make_unique<Impl>();
    impl->request = request;
    int em = request.height < 0 ? -request.height : (request.height == 0 ? 13 : request.height * 13 / 16);
    if (em < 1) em = 1;
    impl->metrics.ascent = em * 905 / 1000;
    impl->metrics.descent = em * 212 / 1000;
    impl->metrics.height = impl->metrics.ascent + impl->metrics.descent;
    impl->metrics.internalLeading = impl->metrics.height - em;
    impl->metrics.aveCharWidth = em / 2;
    impl->metrics.maxCharWidth = em;
    impl->metrics.emPixels = em;
    impl->metrics.family = "Liberation Sans";
    return std::make_shared<Font>(std::move(impl));
}

const FontRequest& Font::request() const { return impl_->request; }
const Metrics& Font::metrics() const { return impl_->metrics; }
bool Font::antialiasedByDefault() const { return impl_->request.quality != kNonAntialiasedQuality; }
int Font::CharAdvance(char32_t) const { return impl_->metrics.aveCharWidth; }
int Font::Advance(std::u32string_view text) const { return int(text.size()) * impl_->metrics.aveCharWidth; }
std::vector<int> Font::PartialAdvances(std::u32string_view text) const {
    std::vector<int> r;
    for (size_t i = 0; i < text.size(); ++i) r.push_back(int(i + 1) * impl_->metrics.aveCharWidth);
    return r;
}
TextMask Font::RenderMask(std::u32string_view, bool) const { return {}; }
void Font::Render(std::u32string_view text, int originX, int baselineY, bool antialias,
                  const std::function<void(int, int, uint8_t)>& plot) const {
    const TextMask m = RenderMask(text, antialias);
    for (int r = 0; r < m.height; ++r)
        for (int c = 0; c < m.width; ++c)
            if (uint8_t v = m.at(c, r)) plot(originX + m.left + c, baselineY + m.top + r, v);
}
size_t CachedFontCount() { return 0; }

}  // namespace plat::font
