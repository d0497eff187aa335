#pragma once
// Layout rules applied in order on every resize: move and size controls
// against a reference rectangle, spread or stack them, scale them with the
// form, grow their fonts, keep the form's shape. Kept apart from the window
// system so the arithmetic can be checked on plain objects; the window layer
// hands in its forms and controls as LayoutItems.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kvx {

enum class LayoutProp { Left, Top, Width, Height, ScaleWidth, ScaleHeight, FontSize };

// A form or control as the rules see it, in its container's scale units.
// Get answers nullopt for a property the item lacks; Set answers false when it
// refuses a value. Either way the rule's statement is skipped and the pass goes on.
class LayoutItem {
public:
    virtual ~LayoutItem() = default;
    virtual std::optional<double> Get(LayoutProp prop) const = 0;
    virtual bool Set(LayoutProp prop, double value) = 0;
    // Whether the item is a form, whose inner area is the reference rectangle.
    virtual bool IsForm() const = 0;
    // Whether `child` sits inside this item (so its positions count from this
    // item's inner area rather than from this item's own position).
    virtual bool Contains(const LayoutItem& child) const = 0;
};

struct LayoutRule {
    int32_t type = 0;
    LayoutItem* reference = nullptr;
    std::vector<LayoutItem*> controls;
    int32_t offset = 0;
};

struct DesignRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class ResizerRules {
public:
    // Raised once, by the first call that adds a rule, before it records anything.
    std::function<void(bool&)> BeforeResizing;

    void AddRule(int32_t type, LayoutItem* reference, int32_t offset, std::vector<LayoutItem*> controls);
    void AddMaxHeight(int32_t height, std::vector<LayoutItem*> controls);
    void AddMaxWidth(int32_t width, std::vector<LayoutItem*> controls);
    void AddPropotional(LayoutItem& form, std::vector<LayoutItem*> controls);
    void KeepFormProportional(LayoutItem& form);
    void AddFontResizing(LayoutItem& form, std::vector<LayoutItem*> controls);

    // Applies every rule from the first added to the last. Does nothing while
    // a shape rule is resizing the form (that resize must not start a pass).
    void Apply();
    bool Busy() const { return busy_; }

    const std::vector<LayoutRule>& Rules() const { return rules_; }
    // Design sizes are 32-bit: a full-screen form is wider than 32,767 twips.
    int32_t DesignWidth() const { return designWidth_; }
    int32_t DesignHeight() const { return designHeight_; }
    float AspectRatio() const { return aspect_; }
    const std::vector<DesignRect>& DesignRects() const { return designRects_; }
    const std::vector<int16_t>& DesignFontSizes() const { return designFonts_; }

private:
    void FirstAdd();
    void RecordDesignSize(LayoutItem& form);
    void ApplyRule(const LayoutRule& rule);

    std::vector<LayoutRule> rules_;
    int32_t designWidth_ = 0, designHeight_ = 0;
    float aspect_ = 0;
    std::vector<DesignRect> designRects_;
    std::vector<int16_t> designFonts_;
    bool busy_ = false, firstAdd_ = true;
};

}  // namespace kvx
