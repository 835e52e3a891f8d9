// Keys, focus, urgency and full screen.
#include "platform/linux/main_window.hpp"

namespace brindel::gtk {

void GtkMainWindow::connect_window_handlers() {
  connect(window_, "key-press-event", G_CALLBACK(on_key));
  connect(window_, "focus-in-event", G_CALLBACK(on_focus_in));
  connect(window_, "notify::is-active", G_CALLBACK(on_active));
  connect(window_, "window-state-event", G_CALLBACK(on_window_state));
  connect(window_, "destroy", G_CALLBACK(on_destroy));
}

gboolean GtkMainWindow::on_key(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  const guint key = gdk_keyval_to_lower(event->keyval);
  if (mods == GDK_CONTROL_MASK && key == GDK_KEY_q) {
    if (self->app_) {
      g_application_quit(G_APPLICATION(self->app_));
    } else {
      gtk_window_close(self->window_);
    }
    return TRUE;
  }
  if (mods == GDK_CONTROL_MASK && key == GDK_KEY_w) {
    gtk_window_close(self->window_);
    return TRUE;
  }
  // Taken even from text fields, as browsers do; every other key reaches the page.
  if ((mods == 0 && key == GDK_KEY_F5) || (mods == GDK_CONTROL_MASK && key == GDK_KEY_r)) {
    self->reload_page(false);
    return TRUE;
  }
  if ((mods == GDK_CONTROL_MASK && key == GDK_KEY_F5) ||
      (mods == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) && key == GDK_KEY_r)) {
    self->reload_page(true);
    return TRUE;
  }
  if (mods == 0 && key == GDK_KEY_F11) {
    if (self->fullscreen_) {
      gtk_window_unfullscreen(self->window_);
    } else {
      gtk_window_fullscreen(self->window_);
    }
    return TRUE;
  }
  if (self->zoom_from_key(event)) return TRUE;
  // Keys typed into the shell's own dialogs are no request of the page's.
  if (widget == GTK_WIDGET(self->window_)) self->note_user_activation(event);
  return FALSE;
}

gboolean GtkMainWindow::on_focus_in(GtkWidget* widget, GdkEventFocus*, gpointer) {
  gtk_window_set_urgency_hint(GTK_WINDOW(widget), FALSE);
  return FALSE;
}

// The focus other threads see follows GTK's own notion of the active window.
void GtkMainWindow::on_active(GObject* window, GParamSpec*, gpointer data) {
  static_cast<GtkMainWindow*>(data)->focused_ = gtk_window_is_active(GTK_WINDOW(window)) != FALSE;
}

gboolean GtkMainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  static_cast<GtkMainWindow*>(data)->fullscreen_ =
      (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

void GtkMainWindow::on_destroy(GtkWidget*, gpointer data) {
  static_cast<GtkMainWindow*>(data)->forget_widgets();
}

}  // namespace brindel::gtk
