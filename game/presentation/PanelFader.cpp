#include "game/presentation/PanelFader.h"

#include <algorithm>
#include <array>

#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/items/PlayerController.h"

SW_DEFINE_TYPE(PanelFader)

void PanelFader::Describe(sw::Schema<PanelFader>& s) {
    s.Field("FadedAlpha", &PanelFader::FadedAlpha)
        .Field("FadeTime", &PanelFader::FadeTime)
        .Field("TargetHeight", &PanelFader::TargetHeight)
        .Field("TargetRadius", &PanelFader::TargetRadius)
        .Field("CoverFraction", &PanelFader::CoverFraction);
}

void PanelFader::Start() {
    if (PlayerController* p = PlayerController::Instance.Get()) Target = &p->transform();
    rect_ = gameObject().GetComponent<sw::RectTransform>();
}

namespace {
// A box on screen (pixels) round points given with their distance in front of the
// camera, and the mean of those distances.
struct ScreenBox {
    glm::vec2 lo{1e30f}, hi{-1e30f};
    float depth = 0.0f;
    int points = 0;
    bool behind = false;
    void Add(const glm::vec3& s) {
        if (s.z <= 0.0f) behind = true;
        lo = glm::min(lo, glm::vec2(s));
        hi = glm::max(hi, glm::vec2(s));
        depth += (s.z - depth) / float(++points);
    }
    float Area() const { return std::max(0.0f, hi.x - lo.x) * std::max(0.0f, hi.y - lo.y); }
    // The area of this box that `o` covers.
    float Covered(const ScreenBox& o) const {
        const glm::vec2 a = glm::max(lo, o.lo), b = glm::min(hi, o.hi);
        return std::max(0.0f, b.x - a.x) * std::max(0.0f, b.y - a.y);
    }
};
}  // namespace

bool PanelFader::CoversTarget() {
    const sw::Transform* target = Target.Get();
    sw::RenderSystem* render = render_.Get(world());
    sw::Camera* camera = render ? render->mainCamera() : nullptr;
    sw::RectTransform* rect = rect_.Get();
    if (!target || !camera || !rect) return false;
    const glm::ivec2 screen(sw::UiScreenSize(world()));
    const sw::Camera::ScreenProjection project = camera->ProjectionFor(screen.x, screen.y);

    // Depth is linear in the points, so the mean depth of each box below is the depth of
    // its middle: a panel whose middle is not in front of the player's is done with here.
    const glm::vec3 foot = target->position();
    const std::array<glm::vec3, 4> corners = rect->GetWorldCorners();
    const glm::vec3 middle = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
    if (project.Depth(middle) >= project.Depth(foot + glm::vec3(0, TargetHeight * 0.5f, 0))) return false;

    ScreenBox player;
    const glm::vec3 across = camera->transform().right() * TargetRadius;
    for (const glm::vec3& p : {foot - across, foot + across, foot + glm::vec3(0, TargetHeight, 0) - across,
                               foot + glm::vec3(0, TargetHeight, 0) + across})
        player.Add(project(p));
    ScreenBox panel;
    for (const glm::vec3& c : corners) panel.Add(project(c));
    if (player.behind || panel.behind) return false;
    // A panel whose middle is behind the player's is hidden by the player where they
    // overlap, and covers nothing.
    const float covered = player.Covered(panel);
    return panel.depth < player.depth && covered > 0.0f && covered >= CoverFraction * player.Area();
}

void PanelFader::LateUpdate() {
    const float goal = CoversTarget() ? FadedAlpha : 1.0f;
    const float step = FadeTime > 0.0f ? world().clock().deltaTime / FadeTime : 1.0f;
    const float before = alpha_;
    alpha_ = goal < alpha_ ? std::max(goal, alpha_ - step) : std::min(goal, alpha_ + step);
    // While faded, tabs that the panel gains are faded with it.
    if (alpha_ != before || alpha_ < 1.0f) Apply(alpha_);
}

void PanelFader::OnDisable() {
    // A panel shown again starts at full strength, and no pooled tab stays faded.
    if (alpha_ < 1.0f || !tinted_.empty()) Apply(1.0f);
    alpha_ = 1.0f;
}

void PanelFader::Apply(float alpha) {
    scratch_.clear();
    gameObject().GetComponentsInChildren(scratch_, true);
    // A graphic that left the panel (a tab back in its pool) gets its full strength back.
    for (const sw::Ref<sw::Graphic>& was : tinted_)
        if (sw::Graphic* g = was.Get(); g && std::find(scratch_.begin(), scratch_.end(), g) == scratch_.end())
            g->SetTint(glm::vec4(1.0f));
    tinted_.clear();
    for (sw::Graphic* g : scratch_) {
        g->SetTint(glm::vec4(1.0f, 1.0f, 1.0f, alpha));
        if (alpha < 1.0f) tinted_.push_back(g);
    }
}
