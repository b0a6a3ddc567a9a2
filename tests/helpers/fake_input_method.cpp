// A stand-in for the desktop's input method service, for the desktop tests: it serves the
// sandbox portal of the common D-Bus input method protocol on the session bus that its
// environment names, hands every program that asks one input context, and sends what a user
// composing text would make the service send: the composition ("preedit TEXT") and its
// commit ("commit TEXT"), one command a line on descriptor 3. It says on standard output
// when it owns its name ("ready") and when a program took an input context ("context").
// Keys are never taken: they all reach the program unchanged.
#include <gio/gio.h>
#include <glib-unix.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kService = "org.freedesktop.portal.IBus";
constexpr const char* kPortalPath = "/org/freedesktop/IBus";
constexpr const char* kContextPath = "/org/freedesktop/IBus/InputContext_1";
constexpr const char* kContextInterface = "org.freedesktop.IBus.InputContext";
constexpr int kCommandFd = 3;

constexpr const char* kInterfaces = R"(<node>
  <interface name='org.freedesktop.IBus.Portal'>
    <method name='CreateInputContext'>
      <arg type='s' direction='in'/><arg type='o' direction='out'/>
    </method>
  </interface>
  <interface name='org.freedesktop.IBus.InputContext'>
    <method name='ProcessKeyEvent'>
      <arg type='u' direction='in'/><arg type='u' direction='in'/><arg type='u' direction='in'/>
      <arg type='b' direction='out'/>
    </method>
    <method name='SetCursorLocation'>
      <arg type='i' direction='in'/><arg type='i' direction='in'/>
      <arg type='i' direction='in'/><arg type='i' direction='in'/>
    </method>
    <method name='SetCursorLocationRelative'>
      <arg type='i' direction='in'/><arg type='i' direction='in'/>
      <arg type='i' direction='in'/><arg type='i' direction='in'/>
    </method>
    <method name='SetCapabilities'><arg type='u' direction='in'/></method>
    <method name='SetSurroundingText'>
      <arg type='v' direction='in'/><arg type='u' direction='in'/><arg type='u' direction='in'/>
    </method>
    <method name='SetContentType'>
      <arg type='u' direction='in'/><arg type='u' direction='in'/>
    </method>
    <method name='FocusIn'/>
    <method name='FocusOut'/>
    <method name='Reset'/>
    <method name='Destroy'/>
    <signal name='CommitText'><arg type='v'/></signal>
    <signal name='UpdatePreeditText'><arg type='v'/><arg type='u'/><arg type='b'/></signal>
  </interface>
</node>)";

struct State {
  GMainLoop* loop = nullptr;
  GDBusConnection* bus = nullptr;
  std::string pending;  // the part of a command line read so far
};

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

void answer(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
            GVariant*, GDBusMethodInvocation* invocation, gpointer) {
  const std::string name = method;
  if (name == "CreateInputContext") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kContextPath));
    say("context");
  } else if (name == "ProcessKeyEvent") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

// A text in the protocol's serialised form: its type name, no attachments, the characters and
// an empty attribute list.
GVariant* textValue(const std::string& text) {
  GVariant* attributes = g_variant_new("(sa{sv}av)", "IBusAttrList", nullptr, nullptr);
  return g_variant_new("(sa{sv}sv)", "IBusText", nullptr, text.c_str(), attributes);
}

void emit(State& state, const char* signal, GVariant* arguments) {
  GError* error = nullptr;
  if (!g_dbus_connection_emit_signal(state.bus, nullptr, kContextPath, kContextInterface, signal,
                                     arguments, &error)) {
    std::fprintf(stderr, "fake input method: %s\n", error->message);
    g_error_free(error);
  }
  g_dbus_connection_flush_sync(state.bus, nullptr, nullptr);
}

void runCommand(State& state, const std::string& line) {
  const std::size_t space = line.find(' ');
  const std::string verb = line.substr(0, space);
  const std::string text = space == std::string::npos ? std::string() : line.substr(space + 1);
  if (verb == "preedit") {
    // The caret stands at the composition's end (in characters), which is shown.
    const auto caret = static_cast<guint32>(g_utf8_strlen(text.c_str(), -1));
    emit(state, "UpdatePreeditText", g_variant_new("(@vub)", g_variant_new_variant(textValue(text)),
                                                   caret, TRUE));
  } else if (verb == "commit") {
    emit(state, "CommitText", g_variant_new("(@v)", g_variant_new_variant(textValue(text))));
  }
  say(("done " + verb).c_str());
}

gboolean readCommands(gint fd, GIOCondition, gpointer data) {
  auto& state = *static_cast<State*>(data);
  char buffer[4096];
  const ssize_t count = ::read(fd, buffer, sizeof buffer);
  if (count <= 0) {
    // The test closed its end: the service ends with it.
    g_main_loop_quit(state.loop);
    return G_SOURCE_REMOVE;
  }
  state.pending.append(buffer, static_cast<std::size_t>(count));
  for (std::size_t end; (end = state.pending.find('\n')) != std::string::npos;) {
    runCommand(state, state.pending.substr(0, end));
    state.pending.erase(0, end + 1);
  }
  return G_SOURCE_CONTINUE;
}

void nameAcquired(GDBusConnection*, const gchar*, gpointer) { say("ready"); }

void nameLost(GDBusConnection*, const gchar* name, gpointer data) {
  std::fprintf(stderr, "fake input method: the name %s is not ours\n", name);
  g_main_loop_quit(static_cast<State*>(data)->loop);
}

}  // namespace

int main() {
  State state;
  GError* error = nullptr;
  state.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!state.bus) {
    std::fprintf(stderr, "fake input method: no session bus: %s\n", error->message);
    g_error_free(error);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaces, &error);
  if (!node) {
    std::fprintf(stderr, "fake input method: %s\n", error->message);
    g_error_free(error);
    return 1;
  }
  const GDBusInterfaceVTable table{answer, nullptr, nullptr, {}};
  g_dbus_connection_register_object(state.bus, kPortalPath, node->interfaces[0], &table, nullptr,
                                    nullptr, nullptr);
  g_dbus_connection_register_object(state.bus, kContextPath, node->interfaces[1], &table,
                                    nullptr, nullptr, nullptr);
  state.loop = g_main_loop_new(nullptr, FALSE);
  const guint owner = g_bus_own_name_on_connection(state.bus, kService, G_BUS_NAME_OWNER_FLAGS_NONE,
                                                   nameAcquired, nameLost, &state, nullptr);
  g_unix_fd_add(kCommandFd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), readCommands, &state);
  g_main_loop_run(state.loop);
  g_bus_unown_name(owner);
  g_main_loop_unref(state.loop);
  g_dbus_node_info_unref(node);
  g_object_unref(state.bus);
  return 0;
}
