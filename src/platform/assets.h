// Typed references to the data file's assets and to live instances, so a sprite
// cannot be passed where a sound is expected. -4 is "none" for every kind.
#pragma once

#include <cstdint>
#include <functional>

namespace eng {

inline constexpr int noone = -4;

template <class Tag>
struct AssetRef {
  int index = noone;
  constexpr AssetRef() = default;
  constexpr explicit AssetRef(int i) : index(i) {}
  constexpr bool none() const { return index < 0; }
  friend constexpr bool operator==(AssetRef a, AssetRef b) { return a.index == b.index; }
  friend constexpr bool operator!=(AssetRef a, AssetRef b) { return a.index != b.index; }
};

using Sprite = AssetRef<struct SpriteTag>;
using Sound = AssetRef<struct SoundTag>;
using Font = AssetRef<struct FontTag>;
using Shader = AssetRef<struct ShaderTag>;
using Room = AssetRef<struct RoomTag>;
using Object = AssetRef<struct ObjectTag>;
using Surface = AssetRef<struct SurfaceTag>;   // only the application surface exists
using Uniform = AssetRef<struct UniformTag>;   // shader * 1000 + uniform slot
using Fx = AssetRef<struct FxTag>;             // a filter effect made by fx_create

// A playing sound. Ids are never reused within a run.
struct SoundInst {
  std::int64_t id = noone;
  constexpr SoundInst() = default;
  constexpr explicit SoundInst(std::int64_t i) : id(i) {}
  constexpr bool none() const { return id < 0; }
  friend constexpr bool operator==(SoundInst a, SoundInst b) { return a.id == b.id; }
  friend constexpr bool operator!=(SoundInst a, SoundInst b) { return a.id != b.id; }
};

// A live instance, looked up in the runtime; ids are never reused, so a stale
// id simply finds nothing.
struct InstId {
  std::int64_t id = noone;
  constexpr InstId() = default;
  constexpr explicit InstId(std::int64_t i) : id(i) {}
  constexpr bool none() const { return id < 0; }
  friend constexpr bool operator==(InstId a, InstId b) { return a.id == b.id; }
  friend constexpr bool operator!=(InstId a, InstId b) { return a.id != b.id; }
};

}  // namespace eng

template <>
struct std::hash<eng::InstId> {
  std::size_t operator()(eng::InstId i) const noexcept { return std::hash<std::int64_t>()(i.id); }
};
