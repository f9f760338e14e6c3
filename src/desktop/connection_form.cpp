/*
 * Carries the connection form between its window controls and the rules that judge it: a protocol
 * change swaps the host text and resets the port, and the field texts are read together for one
 * check.
 */
#include "desktop/form_rules.hpp"
#include "desktop/main_window.hpp"
#include "desktop/window_helpers.hpp"

namespace skarvell {

std::string protocolName(const MainWindowState& state) {
  const LRESULT index = SendMessageW(state.protocolCombo, CB_GETCURSEL, 0, 0);
  // With nothing chosen the index is CB_ERR (-1), which the lookup answers with SSH.
  return std::string(protocolNameAt(static_cast<long long>(index)));
}

void onProtocol(MainWindowState& state) {
  FormMemory& form = state.form;
  const std::string next = protocolName(state);
  const std::string host = getText(state.hostEdit);
  // lastProtocol must still hold the old choice here; were it already next, no swap would happen.
  HostTransition moved =
      transitionHost(form.lastProtocol, next, host, form.lastNetworkHost, form.lastComPort);
  form.lastNetworkHost = std::move(moved.lastNetworkHost);
  form.lastComPort = std::move(moved.lastComPort);
  if (getText(state.hostEdit) != moved.shown) setText(state.hostEdit, moved.shown);
  form.lastProtocol = next;
  setText(state.portEdit, defaultPortText(next));
  InvalidateRect(state.window, nullptr, FALSE);
}

Result<ConnConfig> configFromForm(const MainWindowState& state) {
  FormTexts form;
  form.protocol = protocolName(state);
  form.host = getText(state.hostEdit);
  form.user = getText(state.userEdit);
  form.password = getText(state.passwordEdit);
  form.port = getText(state.portEdit);
  return checkForm(form);
}

}  // namespace skarvell
