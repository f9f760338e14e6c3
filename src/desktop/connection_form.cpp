#include "desktop/form_rules.hpp"
#include "desktop/main_window.hpp"
#include "desktop/window_helpers.hpp"

namespace skarvell {

std::string protocolName() {
  const LRESULT index = SendMessageW(protocolCombo, CB_GETCURSEL, 0, 0);
  return std::string(protocolNameAt(static_cast<long long>(index)));
}

void onProtocol() {
  const std::string next = protocolName();
  const std::string host = getText(hostEdit);
  hostTransition moved = transitionHost(lastProtocol, next, host, lastNetworkHost, lastComPort);
  lastNetworkHost = std::move(moved.lastNetworkHost);
  lastComPort = std::move(moved.lastComPort);
  if (getText(hostEdit) != moved.shown) setText(hostEdit, moved.shown);
  lastProtocol = next;
  setText(portEdit, defaultPortText(next));
  InvalidateRect(mainWindow, nullptr, FALSE);
}

Result<ConnConfig> configFromForm() {
  formTexts form;
  form.protocol = protocolName();
  form.host = getText(hostEdit);
  form.user = getText(userEdit);
  form.password = getText(passwordEdit);
  form.port = getText(portEdit);
  return checkForm(form);
}

}  // namespace skarvell
