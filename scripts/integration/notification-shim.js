// The page sees the shim in place of the engine's notifications from here on, before any
// of its own scripts runs.
window.Notification = desktop.DesktopNotification;
