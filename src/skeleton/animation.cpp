// Animations: timelines sampled at a time (keys with linear, stepped or
// Bezier interpolation), mixed into the pose with a weight; and the
// animation state that plays animations on tracks, cross-fades a replaced
// animation into the new one and raises keyed events once each.
#include <algorithm>
#include <cmath>

#include "skeleton/skeleton.h"

namespace skel {

namespace {

// An angle difference brought into -180 .. 180.
float Wrap180(float d)
{
    d = std::fmod(d, 360.0f);
    if (d > 180)
        d -= 360;
    else if (d < -180)
        d += 360;
    return d;
}

}  // namespace

float Curve::Apply(float percent) const
{
    percent = std::clamp(percent, 0.0f, 1.0f);
    if (kind == Linear) return percent;
    if (kind == Stepped) return 0;
    // Solve x(t) = percent for t by bisection (x(t) rises with t because
    // the control x lie in 0..1), then give y(t).
    auto bez = [](float p1, float p2, float t) {
        const float u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    float lo = 0, hi = 1, t = percent;
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        if (bez(cx1, cx2, t) < percent)
            lo = t;
        else
            hi = t;
    }
    return bez(cy1, cy2, (lo + hi) / 2);
}

int Timeline::KeyAt(float time) const
{
    if (times.empty() || time < times[0]) return -1;
    // The last key whose time is at or before `time`.
    const auto it = std::upper_bound(times.begin(), times.end(), time);
    return static_cast<int>(it - times.begin()) - 1;
}

void Timeline::Apply(Skeleton& skeleton, float lastTime, float time, std::vector<skel::Event>* fired, float alpha) const
{
    if (kind == Event) {
        if (fired == nullptr) return;
        // Keys in (lastTime, time]; a first apply (lastTime < 0) includes 0.
        for (const skel::Event& e : events)
            if ((e.time > lastTime || (lastTime < 0 && e.time >= 0)) && e.time <= time) fired->push_back(e);
        return;
    }
    const int k = KeyAt(time);
    if (k < 0) return;  // before the first key the timeline does nothing
    const bool last = k + 1 >= static_cast<int>(times.size());
    float percent = 0;
    if (!last) {
        const float span = times[k + 1] - times[k];
        percent = curves[k].Apply(span > 0 ? (time - times[k]) / span : 1.0f);
    }

    switch (kind) {
        case Rotate: {
            Bone& bone = skeleton.bones[target];
            float angle = values[k];
            if (!last) angle += Wrap180(values[k + 1] - values[k]) * percent;
            const float goal = bone.data->rotation + angle;
            bone.rotation += Wrap180(goal - bone.rotation) * alpha;
            return;
        }
        case Translate:
        case Scale:
        case Shear: {
            Bone& bone = skeleton.bones[target];
            float vx = values[2 * k], vy = values[2 * k + 1];
            if (!last) {
                vx += (values[2 * k + 2] - vx) * percent;
                vy += (values[2 * k + 3] - vy) * percent;
            }
            if (kind == Translate) {
                bone.x += (bone.data->x + vx - bone.x) * alpha;
                bone.y += (bone.data->y + vy - bone.y) * alpha;
            } else if (kind == Scale) {
                bone.scaleX += (bone.data->scaleX * vx - bone.scaleX) * alpha;
                bone.scaleY += (bone.data->scaleY * vy - bone.scaleY) * alpha;
            } else {
                bone.shearX += (bone.data->shearX + vx - bone.shearX) * alpha;
                bone.shearY += (bone.data->shearY + vy - bone.shearY) * alpha;
            }
            return;
        }
        case Color: {
            skel::Color& c = skeleton.slots[target].color;
            float v[4];
            for (int i = 0; i < 4; ++i) {
                v[i] = values[4 * k + i];
                if (!last) v[i] += (values[4 * k + 4 + i] - v[i]) * percent;
            }
            c.r += (v[0] - c.r) * alpha;
            c.g += (v[1] - c.g) * alpha;
            c.b += (v[2] - c.b) * alpha;
            c.a += (v[3] - c.a) * alpha;
            return;
        }
        case Attachment: {
            Slot& slot = skeleton.slots[target];
            slot.attachment = hasName[k] ? skeleton.GetAttachment(target, names[k]) : nullptr;
            return;
        }
        case DrawOrder: {
            const std::vector<int>& order = orders[k];
            for (size_t i = 0; i < skeleton.drawOrder.size(); ++i)
                skeleton.drawOrder[i] = order.empty() ? static_cast<int>(i) : order[i];
            return;
        }
        case Deform: {
            Slot& slot = skeleton.slots[target];
            if (slot.attachment != attachment) return;
            const std::vector<float>& from = deforms[k];
            if (slot.deform.size() != from.size()) slot.deform.assign(from.size(), 0.0f);
            for (size_t i = 0; i < from.size(); ++i) {
                float v = from[i];
                if (!last) v += (deforms[k + 1][i] - v) * percent;
                slot.deform[i] += (v - slot.deform[i]) * alpha;
            }
            return;
        }
        case Event:
            return;
    }
}

void Animation::Apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<Event>* fired,
                      float alpha) const
{
    if (loop && duration > 0) {
        // Events of the loop's end and of the start of the next loop both
        // fire when the time wraps.
        const float wrapped = std::fmod(time, duration);
        const float lastWrapped = lastTime < 0 ? lastTime : std::fmod(lastTime, duration);
        const bool wrappedAround =
            lastTime >= 0 && time > lastTime && std::floor(time / duration) > std::floor(lastTime / duration);
        for (const Timeline& t : timelines) {
            if (t.kind == Timeline::Event) {
                if (wrappedAround) {
                    t.Apply(skeleton, lastWrapped, duration, fired, alpha);
                    t.Apply(skeleton, -1, wrapped, fired, alpha);
                } else if (time >= lastTime) {
                    t.Apply(skeleton, lastWrapped, wrapped, fired, alpha);
                }
                continue;
            }
            t.Apply(skeleton, lastWrapped, wrapped, nullptr, alpha);
        }
        return;
    }
    if (time > duration) time = duration;
    for (const Timeline& t : timelines) {
        if (t.kind == Timeline::Event) {
            if (time >= lastTime) t.Apply(skeleton, lastTime, time, fired, alpha);
            continue;
        }
        t.Apply(skeleton, lastTime, time, nullptr, alpha);
    }
}

// --- Mix table -----------------------------------------------------------

bool AnimationStateData::SetMixByName(const std::string& from, const std::string& to, float duration)
{
    const Animation* a = skeletonData->FindAnimation(from);
    const Animation* b = skeletonData->FindAnimation(to);
    if (a == nullptr || b == nullptr) return false;
    SetMix(a, b, duration);
    return true;
}

void AnimationStateData::SetMix(const Animation* from, const Animation* to, float duration)
{
    mixes[{from, to}] = duration;
}

float AnimationStateData::GetMix(const Animation* from, const Animation* to) const
{
    const auto it = mixes.find({from, to});
    return it == mixes.end() ? 0.0f : it->second;
}

// --- State ---------------------------------------------------------------

TrackEntry* AnimationState::SetAnimation(int track, const Animation* animation, bool loop)
{
    if (track < 0 || animation == nullptr) return nullptr;
    if (static_cast<int>(tracks.size()) <= track) tracks.resize(track + 1);
    auto entry = std::make_unique<TrackEntry>();
    entry->animation = animation;
    entry->loop = loop;
    std::unique_ptr<TrackEntry>& slot = tracks[track];
    if (slot) {
        const float mix = data->GetMix(slot->animation, animation);
        if (mix > 0) {
            entry->mixDuration = mix;
            slot->previous.reset();  // only one animation fades out at a time
            entry->previous = std::move(slot);
        }
    }
    slot = std::move(entry);
    return slot.get();
}

void AnimationState::ClearTrack(int track)
{
    if (track >= 0 && track < static_cast<int>(tracks.size())) tracks[track].reset();
}

TrackEntry* AnimationState::Current(int track) const
{
    if (track < 0 || track >= static_cast<int>(tracks.size())) return nullptr;
    return tracks[track].get();
}

void AnimationState::Update(float delta)
{
    for (auto& entry : tracks) {
        if (!entry) continue;
        entry->time += delta;
        if (entry->previous) {
            entry->previous->time += delta;
            entry->mixTime += delta;
        }
    }
}

void AnimationState::Apply(Skeleton& skeleton)
{
    std::vector<Event> fired;
    for (size_t t = 0; t < tracks.size(); ++t) {
        TrackEntry* entry = tracks[t].get();
        if (entry == nullptr) continue;
        fired.clear();
        float alpha = 1;
        if (entry->previous) {
            TrackEntry& prev = *entry->previous;
            prev.animation->Apply(skeleton, prev.lastTime, prev.time, prev.loop, nullptr, 1);
            prev.lastTime = prev.time;
            alpha = entry->mixDuration > 0 ? std::min(entry->mixTime / entry->mixDuration, 1.0f) : 1.0f;
            if (entry->mixTime >= entry->mixDuration) entry->previous.reset();
        }
        entry->animation->Apply(skeleton, entry->lastTime, entry->time, entry->loop, &fired, alpha);
        entry->lastTime = entry->time;
        // The listener may change this track; the events already fired are
        // delivered from the copy.
        if (listener)
            for (const Event& e : fired) listener(*this, static_cast<int>(t), kEventTypeEvent, &e, 0);
    }
}

}  // namespace skel
