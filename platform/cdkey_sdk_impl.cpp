/*
 * Registers the component and keeps the endpoint choice given to Init.
 */
#include "platform/cdkey_sdk_impl.h"

namespace Korvane {

ENGINE_REGISTER_COMPONENT(CDKeySDKImpl);

void CDKeySDKImpl::Init(bool china) { isChina = china; }

void CDKeySDKImpl::Exchange(const std::string& /*json*/) {}

}  // namespace Korvane
