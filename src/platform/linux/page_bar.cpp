#include "platform/linux/page_bar.hpp"

#include "core/guard.hpp"
#include "core/i18n.hpp"

namespace brindel::gtk {
namespace {

constexpr gint kActionResponse = 1;

}  // namespace

PageBar::PageBar(WindowParts& parts) : parts_(parts) {
  bar_ = gtk_info_bar_new();
  // Hidden until there is something to say, whatever shows the window.
  gtk_widget_set_no_show_all(bar_, TRUE);
  label_ = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(label_), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label_), 0.0F);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), label_);
  gtk_widget_show(label_);
  button_ = gtk_info_bar_add_button(GTK_INFO_BAR(bar_), i18n::tr("Try now"), kActionResponse);
  // A click leaves the keyboard in the page.
  gtk_widget_set_focus_on_click(button_, FALSE);
  connections_.connect(bar_, "response", G_CALLBACK(on_bar_response), this);
  gtk_box_pack_start(parts_.top_slot, bar_, FALSE, FALSE, 0);
}

void PageBar::show(const notices::PageNotice& notice, Kind kind) {
  // Escaped: the detail may carry what a server sent.
  g_autofree gchar* markup = g_markup_printf_escaped("<b>%s</b> %s", notice.headline.c_str(), notice.detail.c_str());
  gtk_label_set_markup(GTK_LABEL(label_), markup);
  gtk_button_set_label(GTK_BUTTON(button_), notice.action.c_str());
  gtk_widget_set_visible(button_, !notice.action.empty());
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar_), notice.action.empty());
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), kind == Kind::Information ? GTK_MESSAGE_INFO : GTK_MESSAGE_WARNING);
  gtk_widget_show(bar_);
}

void PageBar::hide() noexcept {
  if (!gtk_widget_get_visible(bar_)) return;
  // Keys pressed on the bar's button must not end up nowhere once it is gone.
  GtkWidget* focus = parts_.window ? gtk_window_get_focus(parts_.window) : nullptr;
  const bool had_focus = focus && (focus == bar_ || gtk_widget_is_ancestor(focus, bar_));
  gtk_widget_hide(bar_);
  if (had_focus && parts_.web_view) gtk_widget_grab_focus(GTK_WIDGET(parts_.web_view));
}

bool PageBar::shown() const noexcept { return gtk_widget_get_visible(bar_) != FALSE; }

std::string PageBar::text() const {
  const gchar* text = gtk_label_get_text(GTK_LABEL(label_));
  return shown() && text ? text : "";
}

void PageBar::on_bar_response(GtkInfoBar*, gint response, gpointer data) {
  auto* self = static_cast<PageBar*>(data);
  guarded([&] {
    if (self->handler_) self->handler_(response == kActionResponse ? Response::Action : Response::Closed);
  });
}

}  // namespace brindel::gtk
