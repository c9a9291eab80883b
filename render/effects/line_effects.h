#pragma once
// Components that shape line renderers over time, on the main thread from the
// engine's callbacks:
//
//   ChainLightning   a jagged bolt between two objects, rebuilt every MaxTime
//                    seconds and whenever an end moves
//   LineMove         a march line: scrolls the line's texture and moves a unit
//                    marker from a start to an end point on the map plane
//   LineRebdererAni  a chain of points trailing its object with a travelling
//                    wave and random jitter
//
// Settings are public fields set by effect content.

#include <vector>

#include "engine/graphics/renderer.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/object/transform.h"

namespace Korvane {

class ChainLightning : public engine::Behaviour {
  ENGINE_TYPE(ChainLightning, "ChainLightning")

  // A detail that can never stop the halving (0 or below, or not a number)
  // stops after this many: a bolt of 2^16 + 1 points.
  static constexpr int kMaxHalvings = 16;
  // A positive detail far below the displacement stops here at the latest,
  // so a bolt never grows beyond 2^20 + 1 points.
  static constexpr int kMaxHalvingsAnyDetail = 20;

  ChainLightning();
  ~ChainLightning() override;

  // Subdivision stops once the displacement falls below this.
  float detail = 1;
  // Random displacement of the first midpoint.
  float displacement = 15;
  engine::Handle<engine::Transform> StartPosition;
  engine::Handle<engine::Transform> EndPostion;
  // Lift of both ends along the world up axis.
  float yOffset = 0;
  // Seconds between rebuilds.
  float MaxTime = 1;

  engine::Vector3 start_position;
  engine::Vector3 end_position;
  float currentTime = 0;
  engine::Handle<engine::LineRenderer> lineRenderer;
  std::vector<engine::Vector3> points;

  // A new random bolt between the ends; kept as it is while the game's time
  // scale is 0.
  void Rebuild();

 protected:
  void Awake() override;
  void Update() override;

 private:
  void Subdivide(engine::Vector3 a, engine::Vector3 b, float s, int depth);
};

class LineMove : public engine::Behaviour {
  ENGINE_TYPE(LineMove, "LineMove")

  LineMove();
  ~LineMove() override;

  // Texture scroll speed.
  float speed = 1;
  // The transform that moves along the line.
  engine::Handle<engine::Transform> unit;

  // The line's ends as points on the map plane (x and z).
  void Init(engine::Vector2 start, engine::Vector2 end);
  // Holds display as the marker, as a child of unit keeping its world
  // placement; a marker held before goes back to the scene root.
  void SetUnit(const engine::Handle<engine::GameObject>& display);
  // Starts the marker progress (0..1) along the line and moves it to the end
  // in remainTime seconds of game time; with no time left it is put at the
  // end at once.
  void SetUnitProgress(float progress, float remainTime);

  float _uvTime = 0;
  engine::Handle<engine::Material> _material;
  engine::Vector2 _startPosition;
  engine::Vector2 _endPosition;
  engine::Vector2 _moveDir;
  engine::Vector2 _unitStartPosition;
  engine::Handle<engine::GameObject> _unit;
  float _moveLength = 0;
  float _unitStartTime = 0;
  float _totalTime = 0;
  bool _moving = false;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void PlaceUnit(engine::Vector2 q);
};

class LineRebdererAni : public engine::Behaviour {
  ENGINE_TYPE(LineRebdererAni, "LineRebdererAni")

  LineRebdererAni();
  ~LineRebdererAni() override;

  // Number of points n.
  int lengthOfLineRenderer = 20;
  // Offset from the first to the last point of the rest shape.
  engine::Vector3 DingDian;
  // Random jitter amplitude per axis.
  engine::Vector3 SuiJi;
  // Wave amplitude per axis.
  engine::Vector3 PingPong;
  // How fast each point follows its target, per second.
  float GenSuiSpeed = 3;
  // Wave speed; 0 is taken as (and becomes) 0.001.
  float RaoDongSpeed = 0.1f;
  // Point DingDian along the object's forward direction.
  bool Follow = false;
  float DingDianJuli = 1;

  engine::Handle<engine::LineRenderer> lineR;
  std::vector<engine::Vector3> posDian;

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Vector3 PingPongPianYi(int i);
  engine::Vector3 SuiJiPianYi();
  void SetPoint(int i);
};

}  // namespace Korvane
