#pragma once
// SM_effectGenerator: on each enable, takes its direct children as templates
// (switching them off) and spawns thisManyTimes + 1 copies of randomly picked
// templates over about overThisTime seconds, one every overThisTime /
// thisManyTimes seconds and at most one a frame, after a start delay that is
// used up by the first enable. Each copy appears at a random point of the box
// (xWidth, yWidth, zWidth) around the generator, turned by random angles up
// to the maxima, and is destroyed `duration` seconds later. With
// allUseSameRotation every copy takes the angles drawn for the first one,
// across re-enables too; with detachToWorld clear copies become children of
// the generator (and templates on the next enable).
//
// The pick takes the nearest integer of a uniform value in [0, count], so the
// end templates weigh half as much as the others (1/6, 1/3, 1/2 for three).
// Templates destroyed since the enable are skipped; with none left nothing is
// spawned. Main thread only.

#include <vector>

#include "engine/object/game_object.h"
#include "engine/runtime/routine.h"

namespace Korvane {

class SM_effectGenerator : public engine::Behaviour {
  ENGINE_TYPE(SM_effectGenerator, "SM_effectGenerator")

  SM_effectGenerator();
  ~SM_effectGenerator() override;

  int thisManyTimes = 3;
  float overThisTime = 1.0f;
  float xWidth = 0.0f, yWidth = 0.0f, zWidth = 0.0f;
  float xRotMax = 0.0f, yRotMax = 180.0f, zRotMax = 0.0f;
  bool allUseSameRotation = false;
  bool detachToWorld = true;
  float duration = 1.0f;
  float startDelay = 0.0f;

  std::vector<engine::Handle<engine::GameObject>> createThis;
  int rndNr = 0;
  bool allRotationDecided = false;
  float x_cur = 0.0f, y_cur = 0.0f, z_cur = 0.0f;
  float xRotCur = 0.0f, yRotCur = 0.0f, zRotCur = 0.0f;
  float timeCounter = 0.0f;
  float effectCounter = 0.0f;
  float trigger = 0.0f;

  // Picks a template index from a uniform value in [0, 1].
  static int PickIndex(float random01, int count);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Routine Spawn();
  void SpawnOne();

  engine::RoutineHandle routine_;
};

}  // namespace Korvane
