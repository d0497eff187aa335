/*
 * Stores layout rules and turns each one into property writes on forms and controls. The Add calls
 * append rules in order; those for scaling also record the form's inner size and the controls'
 * design bounds or fonts, in arrays that run parallel to the rule's control list. Apply walks the
 * rules, and ApplyRule works out a reference rectangle, then handles the controls one at a time,
 * using sizes written earlier in the same pass. Scaling starts from the recorded design values
 * rather than the current bounds, so repeated passes do not build on each other.
 */
#include "toolkit/core/resizer_rules.h"

#include "toolkit/core/chart_numbers.h"

namespace kvx {

namespace {

// An empty v skips the conversion, leaves out untouched and gives false.
bool Round(std::optional<double> v, int32_t& out) { return v && RoundToInt32(*v, out); }

}  // namespace

void ResizerRules::FirstAdd() {
    if (!firstAdd_) return;
    // Cleared before the call, so a handler that itself adds a rule does not raise the event a
    // second time.
    firstAdd_ = false;
    bool cancel = false;  // offered to the handler; its answer is not used
    if (BeforeResizing) BeforeResizing(cancel);
}

void ResizerRules::AddRule(int32_t type, LayoutItem* reference, int32_t offset,
                           std::vector<LayoutItem*> controls) {
    FirstAdd();
    rules_.push_back({type, reference, std::move(controls), offset});
}

// The height travels in the rule's offset field and is set outright: with 300, a control 10 high
// becomes 300 high.
void ResizerRules::AddMaxHeight(int32_t height, std::vector<LayoutItem*> controls) {
    FirstAdd();
    rules_.push_back({14, nullptr, std::move(controls), height});
}

void ResizerRules::AddMaxWidth(int32_t width, std::vector<LayoutItem*> controls) {
    FirstAdd();
    rules_.push_back({15, nullptr, std::move(controls), width});
}

// Takes the inner size as the base for later scale factors. A property the form lacks leaves its
// field as it was, 0 at the start, and a zero size turns off types 16 and 17.
void ResizerRules::RecordDesignSize(LayoutItem& form) {
    Round(form.Get(LayoutProp::ScaleWidth), designWidth_);
    Round(form.Get(LayoutProp::ScaleHeight), designHeight_);
}

void ResizerRules::AddPropotional(LayoutItem& form, std::vector<LayoutItem*> controls) {
    FirstAdd();
    RecordDesignSize(form);
    // One slot per control, null ones included, so that index i means the same control here and in
    // the rule.
    designRects_.assign(controls.size(), {});
    for (size_t i = 0; i < controls.size(); ++i) {
        LayoutItem* c = controls[i];
        if (!c) continue;
        const auto left = c->Get(LayoutProp::Left), top = c->Get(LayoutProp::Top),
                   width = c->Get(LayoutProp::Width), height = c->Get(LayoutProp::Height);
        DesignRect& d = designRects_[i];
        Round(left, d.left);
        Round(top, d.top);
        // The edge is rounded from the exact sum, not from rounded parts: left 10.4 and width 10.4
        // give edges 10 and 21, hence a design width of 11.
        if (left && width) Round(*left + *width, d.right);
        if (top && height) Round(*top + *height, d.bottom);
    }
    rules_.push_back({16, &form, std::move(controls), 0});
}

void ResizerRules::KeepFormProportional(LayoutItem& form) {
    FirstAdd();
    RecordDesignSize(form);
    // Height over width, so 1000 by 750 gives 0.75; a zero width skips the division.
    if (designWidth_ != 0) aspect_ = static_cast<float>(static_cast<double>(designHeight_) / designWidth_);
    rules_.push_back({18, &form, {}, 0});
}

void ResizerRules::AddFontResizing(LayoutItem& form, std::vector<LayoutItem*> controls) {
    FirstAdd();
    RecordDesignSize(form);
    designFonts_.assign(controls.size(), 0);
    for (size_t i = 0; i < controls.size(); ++i) {
        int32_t size = 0;
        // The range check must precede the narrowing cast, which could turn a larger size into an
        // unrelated number.
        if (controls[i] && Round(controls[i]->Get(LayoutProp::FontSize), size) && size >= INT16_MIN &&
            size <= INT16_MAX)
            designFonts_[i] = static_cast<int16_t>(size);
    }
    rules_.push_back({17, &form, std::move(controls), 0});
}

// Later rules see what earlier ones wrote, so the order of adding matters. The loop walks rules_
// itself; nothing set off by a Set call may add a rule during a pass.
void ResizerRules::Apply() {
    if (busy_) return;
    for (const LayoutRule& rule : rules_) ApplyRule(rule);
}

void ResizerRules::ApplyRule(const LayoutRule& rule) {
    const double o = rule.offset;
    const int n = static_cast<int>(rule.controls.size());

    // These two types need no reference, so they are handled before the null check that would drop
    // them.
    if (rule.type == 14 || rule.type == 15) {
        for (LayoutItem* c : rule.controls)
            if (c) c->Set(rule.type == 14 ? LayoutProp::Height : LayoutProp::Width, o);
        return;
    }

    // The reference rectangle. Without one (no reference, or one lacking its
    // bounds) the rule has nothing to measure against and is skipped.
    LayoutItem* ref = rule.reference;
    if (!ref) return;
    int32_t l = 0, t = 0, r = 0, b = 0;
    // The first control decides for the whole rule. Inside the reference, l and t stay 0 because
    // positions count from its inner area; otherwise the reference's own bounds are used.
    const bool inner = ref->IsForm() || (n > 0 && rule.controls[0] && ref->Contains(*rule.controls[0]));
    if (inner) {
        if (!Round(ref->Get(LayoutProp::ScaleWidth), r) || !Round(ref->Get(LayoutProp::ScaleHeight), b)) return;
    } else {
        const auto left = ref->Get(LayoutProp::Left), top = ref->Get(LayoutProp::Top),
                   width = ref->Get(LayoutProp::Width), height = ref->Get(LayoutProp::Height);
        if (!left || !top || !width || !height) return;
        if (!Round(left, l) || !Round(top, t) || !Round(*left + *width, r) || !Round(*top + *height, b)) return;
    }

    if (rule.type == 18) {
        const auto width = ref->Get(LayoutProp::Width);
        // Setting the height may raise the form's resize event at once, and its handler may call
        // Apply again. With the flag up that call returns, instead of setting the height again and
        // again.
        busy_ = true;
        if (width) ref->Set(LayoutProp::Height, *width * static_cast<double>(aspect_));
        busy_ = false;
        return;
    }

    auto get = [](LayoutItem* c, LayoutProp p) { return c ? c->Get(p) : std::nullopt; };
    auto set = [](LayoutItem* c, LayoutProp p, std::optional<double> v) {
        if (c && v) c->Set(p, *v);
    };
    // Sum over controls [from, to) of (size + O), each term rounded; nullopt
    // when a control lacks the size.
    auto sum = [&](int from, int to, LayoutProp size) -> std::optional<double> {
        // 64 bits wide, so adding 32-bit terms cannot wrap before the range check below.
        int64_t total = 0;
        for (int k = from; k < to; ++k) {
            int32_t term = 0;
            // A null control counts as lacking the size, so a single one makes the whole sum fail
            // and the statement that needed it is skipped.
            const auto v = get(rule.controls[k], size);
            if (!v || !RoundToInt32(*v + o, term)) return std::nullopt;
            total += term;
        }
        if (total < INT32_MIN || total > INT32_MAX) return std::nullopt;
        return static_cast<double>(total);
    };

    // Current inner size over design size: 2000 against 1000 gives 2. The 0 for a missing design
    // size only avoids the division; types 16 and 17 test for that case themselves.
    const float fx = designWidth_ ? static_cast<float>(static_cast<double>(r) / designWidth_) : 0;
    const float fy = designHeight_ ? static_cast<float>(static_cast<double>(b) / designHeight_) : 0;

    // With no controls the body never runs, which also keeps the divisions by n below from meeting
    // zero.
    for (int i = 0; i < n; ++i) {
        LayoutItem* c = rule.controls[i];
        if (!c) continue;
        switch (rule.type) {
            case 1:
                set(c, LayoutProp::Left, o);
                set(c, LayoutProp::Width, r - l - 2 * o);
                break;
            case 2:
                // Left stays put and the right edge moves: r 1100, left 50 and offset 10 give
                // width 1040.
                if (auto left = get(c, LayoutProp::Left)) set(c, LayoutProp::Width, r - *left - o);
                break;
            case 3:
                if (auto top = get(c, LayoutProp::Top)) set(c, LayoutProp::Height, b - *top - o);
                break;
            // The cast moves the subtraction into double, where the difference of two 32-bit
            // values cannot overflow.
            case 4: set(c, LayoutProp::Height, static_cast<double>(b) - t); break;
            case 5: set(c, LayoutProp::Width, static_cast<double>(r) - l); break;
            case 6: set(c, LayoutProp::Top, t + o); break;
            case 7:
                if (auto width = get(c, LayoutProp::Width)) set(c, LayoutProp::Left, r - *width - o);
                break;
            case 8: set(c, LayoutProp::Left, r + o); break;
            case 9: set(c, LayoutProp::Left, l + o); break;
            case 10:
            case 11: {
                const bool across = rule.type == 10;
                const LayoutProp size = across ? LayoutProp::Width : LayoutProp::Height;
                const LayoutProp pos = across ? LayoutProp::Left : LayoutProp::Top;
                const double extent = across ? static_cast<double>(r) - l : static_cast<double>(b) - t;
                const double start = across ? l : t;
                set(c, size, extent / n - o * (n + 1) / n);
                // Uses the size the control really has after the write, which it may have refused.
                // With extent 3400, three controls and offset 100, each is 1000 wide and they
                // start at 100, 1200 and 2300.
                if (auto s = get(c, size)) set(c, pos, start + o * (i + 1) + i * *s);
                break;
            }
            case 12:
            case 13: {
                const bool across = rule.type == 12;
                const LayoutProp size = across ? LayoutProp::Width : LayoutProp::Height;
                const LayoutProp pos = across ? LayoutProp::Left : LayoutProp::Top;
                const double extent = across ? static_cast<double>(r) - l : static_cast<double>(b) - t;
                const double start = across ? l : t;
                if (i == 0) {
                    // The first control takes what the others leave: 4000 - (550 + 750) - 2 * 50 =
                    // 2600. It must be sized first, since the later positions sum the sizes before
                    // them. A lone control has an empty sum of 0 and fills the extent less both
                    // margins.
                    if (auto others = sum(1, n, size)) set(c, size, extent - *others - 2 * o);
                    set(c, pos, start + o);
                } else if (auto before = sum(0, i, size)) {
                    set(c, pos, start + *before + o);
                }
                break;
            }
            case 16: {
                if (!designWidth_ || !designHeight_ || i >= static_cast<int>(designRects_.size())) break;
                const DesignRect& d = designRects_[i];
                set(c, LayoutProp::Left, d.left * static_cast<double>(fx));
                set(c, LayoutProp::Top, d.top * static_cast<double>(fy));
                set(c, LayoutProp::Width, (static_cast<double>(d.right) - d.left) * fx);
                set(c, LayoutProp::Height, (static_cast<double>(d.bottom) - d.top) * fy);
                break;
            }
            case 17: {
                if (!designWidth_ || !designHeight_ || i >= static_cast<int>(designFonts_.size())) break;
                // The smaller factor wins: a form grown 3 times across and 2 times down turns font
                // size 8 into 16.
                float f = fx < fy ? fx : fy;
                if (f < 1.0f) f = 1.0f;  // fonts never shrink below their design size
                set(c, LayoutProp::FontSize, designFonts_[i] * static_cast<double>(f));
                break;
            }
            default: break;
        }
    }
}

}  // namespace kvx
