#include "desktop/form_rules.hpp"
#include "desktop/main_window.hpp"
#include "desktop/window_helpers.hpp"

namespace skarvell {

std::string protocolName(const mainWindowState& state) {
  const LRESULT index = SendMessageW(state.protocolCombo, CB_GETCURSEL, 0, 0);
  return std::string(protocolNameAt(static_cast<long long>(index)));
}

void onProtocol(mainWindowState& state) {
  formMemory& form = state.form;
  const std::string next = protocolName(state);
  const std::string host = getText(state.hostEdit);
  hostTransition moved =
      transitionHost(form.lastProtocol, next, host, form.lastNetworkHost, form.lastComPort);
  form.lastNetworkHost = std::move(moved.lastNetworkHost);
  form.lastComPort = std::move(moved.lastComPort);
  if (getText(state.hostEdit) != moved.shown) setText(state.hostEdit, moved.shown);
  form.lastProtocol = next;
  setText(state.portEdit, defaultPortText(next));
  InvalidateRect(state.window, nullptr, FALSE);
}

Result<ConnConfig> configFromForm(const mainWindowState& state) {
  formTexts form;
  form.protocol = protocolName(state);
  form.host = getText(state.hostEdit);
  form.user = getText(state.userEdit);
  form.password = getText(state.passwordEdit);
  form.port = getText(state.portEdit);
  return checkForm(form);
}

}  // namespace skarvell
