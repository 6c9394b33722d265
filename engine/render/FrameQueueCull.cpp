// What of the laid-out instances, outlines and shadows is in the camera's view: the
// frustum is made again only once the camera turned or moved past the margin, and the
// answers are kept with the retained draws until they change.
#include <cmath>

#include "engine/render/FrameQueue.h"

namespace sw {

bool FrameQueue::ViewStillCovered() const {
    // Turning or a new lens changes the frustum's shape; a move inside the margin leaves
    // the view inside the frustum that was culled with.
    const FrameView& a = view;
    const FrameView& b = culledFrom_;
    if (!culled_ || a.cameraRotation != b.cameraRotation || a.fieldOfViewDegrees != b.fieldOfViewDegrees ||
        a.nearPlane != b.nearPlane || a.farPlane != b.farPlane || a.mirrorX != b.mirrorX ||
        a.viewportWidth != b.viewportWidth || a.viewportHeight != b.viewportHeight)
        return false;
    const float moved = glm::length(a.cameraPosition - b.cameraPosition);
    return moved == 0.0f || moved < cullMargin_;
}

template <class BoxOf>
bool FrameQueue::InView(DrawHandle owner, uint8_t part, BoxOf&& box) {
    Retained* r = owner ? retained_.Get(owner) : nullptr;
    if (r && r->viewStamp == cullStamp_ && (r->viewKnown & part)) return (r->inView & part) != 0;
    ++work_.tested;
    const bool in = !cullFrustum_.Outside(box());
    if (r) {
        if (r->viewStamp != cullStamp_) {
            r->viewStamp = cullStamp_;
            r->viewKnown = 0;
        }
        r->viewKnown |= part;
        r->inView = in ? uint8_t(r->inView | part) : uint8_t(r->inView & ~part);
    }
    return in;
}

void FrameQueue::Cull(const ResourcePool<MeshInfo, MeshHandle>& meshes) {
    drawnInstances_.BeginFrame();
    drawnOutlines_.BeginFrame();
    drawnShadows_.BeginFrame();
    if (!ViewStillCovered()) {
        culled_ = true;
        culledFrom_ = view;
        cullFrustum_ = Frustum::Of(view.ProjectionMatrix() * view.ViewMatrix(), cullMargin_);
        ++cullStamp_;
    }

    // A mesh gone since its draw was laid out is never culled away: its draw is not made.
    auto meshBox = [&](MeshHandle mesh, const glm::mat4& world) {
        const MeshInfo* info = meshes.Get(mesh);
        return info ? TransformBox(info->boundsMin, info->boundsMax, world)
                    : WorldBox{glm::vec3(0.0f), glm::vec3(1e30f)};
    };
    auto instanceInView = [&](uint32_t i, uint32_t g) {
        return InView(sorted_[i].retained, kInstance, [&] { return meshBox(batches[g].mesh, instances[i]); });
    };
    auto outlineInView = [&](uint32_t i, uint32_t g) {
        return InView(outlineOwner_[i], kOutline, [&] { return meshBox(outlineBatches[g].mesh, outlines[i].world); });
    };
    // A blob lies flat on the ground, spanned by its two half-axes.
    auto shadowInView = [&](uint32_t i, uint32_t) {
        return InView(shadowOwner_[i], kShadow, [&] {
            const Shadow& s = shadows[i];
            return WorldBox{{s.x, 0.0f, s.z}, {std::abs(s.ax) + std::abs(s.bx), 0.0f, std::abs(s.az) + std::abs(s.bz)}};
        });
    };
    const Span allShadows{0, uint32_t(shadows.size())};

    // After a layout every item is asked again (answers kept from before are reused);
    // otherwise only what moved is.
    if (work_.rebuilt || culledStamp_ != cullStamp_) {
        culledStamp_ = cullStamp_;
        batchSpans_.clear();
        for (const MeshBatch& b : batches) batchSpans_.push_back({b.firstInstance, b.count});
        outlineSpans_.clear();
        for (const OutlineBatch& b : outlineBatches) outlineSpans_.push_back({b.first, b.count});
        drawnInstances_.Classify(instances, batchSpans_, instanceInView);
        drawnOutlines_.Classify(outlines, outlineSpans_, outlineInView);
        drawnShadows_.Classify(shadows, {&allShadows, 1}, shadowInView);
    } else {
        drawnInstances_.Update(instances, batchSpans_, dirtyInstances_, instanceInView);
        drawnOutlines_.Update(outlines, outlineSpans_, dirtyOutlines_, outlineInView);
        if (shadowsRelaid_)
            drawnShadows_.Classify(shadows, {&allShadows, 1}, shadowInView);
        else
            drawnShadows_.Update(shadows, {&allShadows, 1}, dirtyShadows_, shadowInView);
    }

    drawnTriangles = 0;
    for (const auto& d : drawnInstances_.drawn)
        if (const MeshInfo* m = meshes.Get(batches[d.group].mesh)) drawnTriangles += m->triangles * int(d.count);
    for (const auto& d : drawnOutlines_.drawn)
        if (const MeshInfo* m = meshes.Get(outlineBatches[d.group].mesh)) drawnTriangles += m->triangles * int(d.count);
}

}  // namespace sw
