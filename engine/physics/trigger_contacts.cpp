/*
 * Rebuilds the set of touching pairs on each Update and compares it with the set kept from the
 * previous one: pairs that vanished give exits, new pairs give enters. The stored set is replaced
 * before any receiver runs, and exits go out ahead of enters. Contacts hold handles rather than
 * pointers, because a receiver may destroy colliders while events are still waiting to be
 * delivered.
 */
#include "engine/physics/trigger_contacts.h"

#include <algorithm>
#include <map>

#include "engine/detail/graphics_state.h"

namespace engine {
namespace {

struct Contact {
  Handle<Collider> a;
  Handle<Collider> b;
};

struct ContactState {
  // Keyed by the two instance ids, lower first.
  std::map<std::pair<int, int>, Contact> contacts;
};

ContactState& State() { return detail::PerWorldState<ContactState>(); }

bool Usable(const Collider& c) {
  auto go = c.gameObject();
  return c.IsAlive() && c.enabled() && go && go->activeInHierarchy();
}

void Tell(Collider& self, Collider& other, bool enter) {
  auto go = self.gameObject();
  if (!go) return;
  // The list is fetched once, so each handle is checked again in the loop: an earlier receiver may
  // have destroyed or disabled this behaviour.
  for (const auto& h : go->GetComponents<Behaviour>()) {
    Behaviour* b = h.Get();
    if (b == nullptr || !b->isActiveAndEnabled()) continue;
    auto* receiver = dynamic_cast<TriggerReceiver*>(b);
    if (receiver == nullptr) continue;
    detail::Guarded([&] {
      if (enter) {
        receiver->OnTriggerEnter(other);
      } else {
        receiver->OnTriggerExit(other);
      }
    });
  }
}

void Deliver(const Contact& c, bool enter) {
  // Either side may have gone in an earlier receiver.
  if (auto* a = c.a.Get(); a != nullptr) {
    if (auto* b = c.b.Get(); b != nullptr) Tell(*a, *b, enter);
  }
  if (auto* b = c.b.Get(); b != nullptr) {
    if (auto* a = c.a.Get(); a != nullptr) Tell(*b, *a, enter);
  }
}

}  // namespace

void TriggerContacts::Update() {
  std::vector<Handle<Collider>> colliders;
  for (const auto& c : FindObjectsOfType<Collider>())
    if (Usable(*c)) colliders.emplace_back(c);

  std::map<std::pair<int, int>, Contact> now;
  for (std::size_t i = 0; i < colliders.size(); ++i) {
    Collider& a = *colliders[i].Get();
    const Bounds ba = a.bounds();
    // Starting at i + 1 visits each pair once; three colliders give 0-1, 0-2 and 1-2.
    for (std::size_t j = i + 1; j < colliders.size(); ++j) {
      Collider& b = *colliders[j].Get();
      if (!a.isTrigger && !b.isTrigger) continue;
      if (a.gameObject().Get() == b.gameObject().Get()) continue;
      if (!ba.Intersects(b.bounds())) continue;
      // The lower id goes first so that a pair keeps its key whatever order the search returns:
      // ids 7 and 3 give (3, 7) either way.
      Contact c = a.GetInstanceID() < b.GetInstanceID() ? Contact{colliders[i], colliders[j]}
                                                        : Contact{colliders[j], colliders[i]};
      now.emplace(std::make_pair(c.a.InstanceId(), c.b.InstanceId()), std::move(c));
    }
  }

  auto& state = State();
  std::vector<Contact> ended;
  std::vector<Contact> began;
  for (const auto& [key, c] : state.contacts)
    if (!now.count(key) && c.a && c.b) ended.push_back(c);
  for (const auto& [key, c] : now)
    if (!state.contacts.count(key)) began.push_back(c);
  state.contacts = std::move(now);

  for (const auto& c : ended) Deliver(c, false);
  for (const auto& c : began) Deliver(c, true);
}

std::vector<std::pair<Handle<Collider>, Handle<Collider>>> TriggerContacts::Current() {
  std::vector<std::pair<Handle<Collider>, Handle<Collider>>> out;
  // A collider may have been destroyed since the last Update, so its pairs are left out here.
  for (const auto& [key, c] : State().contacts)
    if (c.a && c.b) out.emplace_back(c.a, c.b);
  return out;
}

}  // namespace engine
