/*
 * Keeps one process-wide list of listeners and calls them in order for each message. The list is
 * never edited in place: adding or removing copies it, changes the copy and swaps the shared
 * pointer, so a Send under way keeps the list it began with. No lock guards the pointer, so
 * callers must stay on one thread.
 */
#include "core/assembly_linker.h"

namespace Korvane {

void AssemblyLinker::AddListener(AssemblyMessage listen) {
  auto next = m_Messager ? std::make_shared<std::vector<AssemblyMessage>>(*m_Messager)
                         : std::make_shared<std::vector<AssemblyMessage>>();
  next->push_back(std::move(listen));
  m_Messager = std::move(next);
}

void AssemblyLinker::RemoveListener(const AssemblyMessage& listen) {
  if (!m_Messager) return;
  // Counts down without letting the unsigned index wrap: with three listeners it tries 2, 1, 0.
  for (size_t i = m_Messager->size(); i-- > 0;) {
    if ((*m_Messager)[i] == listen) {
      auto next = std::make_shared<std::vector<AssemblyMessage>>(*m_Messager);
      next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
      // An empty list is stored as null, the same state as before the first AddListener.
      m_Messager = next->empty() ? nullptr : std::move(next);
      return;
    }
  }
}

void AssemblyLinker::Send(MessageDefine MessageId, Params& param) {
  // A snapshot: listeners that add or remove listeners affect the next Send.
  std::shared_ptr<const std::vector<AssemblyMessage>> listeners = m_Messager;
  if (!listeners) return;
  for (const AssemblyMessage& listener : *listeners) listener(MessageId, param);
}

size_t AssemblyLinker::ListenerCount() { return m_Messager ? m_Messager->size() : 0; }

void AssemblyLinker::RemoveAllListeners() { m_Messager = nullptr; }

// The pointer leads into param and lasts only as long as that entry is neither replaced nor
// erased.
const std::string* AssemblyLinker::GetText(const Params& param, std::string_view name) {
  auto it = param.find(name);
  if (it == param.end()) return nullptr;
  return std::get_if<std::string>(&it->second);
}

std::optional<long long> AssemblyLinker::GetNumber(const Params& param, std::string_view name) {
  auto it = param.find(name);
  if (it == param.end()) return std::nullopt;
  if (const int* i = std::get_if<int>(&it->second)) return *i;
  if (const long long* l = std::get_if<long long>(&it->second)) return *l;
  return std::nullopt;
}

const AssemblyLinker::Callback* AssemblyLinker::GetCallback(const Params& param,
                                                            std::string_view name) {
  auto it = param.find(name);
  if (it == param.end()) return nullptr;
  const Callback* callback = std::get_if<Callback>(&it->second);
  // Calling an empty std::function throws, so one is reported as absent.
  return (callback != nullptr && *callback) ? callback : nullptr;
}

}  // namespace Korvane
