/*
 * Connects to the session bus and posts each notification as a Notify call whose reply is ignored.
 * Connect is the only way to get an instance, and the instance owns one reference to the bus
 * connection until it is destroyed.
 */
#include "platform/notify/desktop_presenter.h"

#include <gio/gio.h>

#include <cstdlib>

#include "platform/log.h"

namespace platform {

std::unique_ptr<DesktopPresenter> DesktopPresenter::Connect(std::string app_name) {
  // No address: no session bus to reach (GDBus would otherwise try to start one).
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) return nullptr;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    Log(LogLevel::Warning, std::string("notifications: no session bus: ") + (error ? error->message : "?"));
    if (error) g_error_free(error);
    return nullptr;
  }
  // The constructor is private, so std::make_unique could not reach it.
  return std::unique_ptr<DesktopPresenter>(new DesktopPresenter(bus, std::move(app_name)));
}

DesktopPresenter::~DesktopPresenter() {
  if (_bus) {
    // Show only queues its message; without this flush, one sent just before shutdown could be
    // lost.
    g_dbus_connection_flush_sync(_bus, nullptr, nullptr);
    g_object_unref(_bus);
  }
}

void DesktopPresenter::Show(const LocalNotification& notification) {
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // The builder takes over the new string value, and the call below consumes both builders, so
  // nothing here needs freeing.
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(_appName.c_str()));
  g_dbus_connection_call(
      _bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "Notify",
      g_variant_new("(susssasa{sv}i)", _appName.c_str(), 0u, notification.large_icon.c_str(),
                    notification.title.c_str(), notification.text.c_str(), &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

}  // namespace platform
