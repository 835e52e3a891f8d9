// The bar above the page that says, in the shell's own widgets, why the chat is not there
// and when it comes back: the shell carries no page of its own, and the engine's error
// text alone names neither the product nor the next attempt. Its one button does what F5
// does.
#include <cmath>

#include "core/guard.hpp"
#include "platform/linux/main_window.hpp"

namespace brindel::gtk {
namespace {

constexpr gint kActionResponse = 1;

bool counts_down(notices::PageProblem problem) {
  return problem != notices::PageProblem::Restarted;
}

std::chrono::seconds whole_seconds_until(RetryBackoff::Clock::time_point when) {
  const auto left = when - RetryBackoff::Clock::now();
  return std::chrono::seconds(
      static_cast<long long>(std::ceil(std::chrono::duration<double>(left).count())));
}

}  // namespace

GtkWidget* GtkMainWindow::build_page_bar() {
  page_bar_ = gtk_info_bar_new();
  // Hidden until there is something to say, whatever shows the window.
  gtk_widget_set_no_show_all(page_bar_, TRUE);
  page_bar_label_ = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(page_bar_label_), TRUE);
  gtk_label_set_xalign(GTK_LABEL(page_bar_label_), 0.0F);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(page_bar_))), page_bar_label_);
  gtk_widget_show(page_bar_label_);
  page_bar_button_ = gtk_info_bar_add_button(GTK_INFO_BAR(page_bar_), "Try now", kActionResponse);
  // A click leaves the keyboard in the page.
  gtk_widget_set_focus_on_click(page_bar_button_, FALSE);
  connect(page_bar_, "response", G_CALLBACK(on_page_bar_response));
  return page_bar_;
}

void GtkMainWindow::show_page_notice(notices::PageProblem problem, std::string reason) {
  if (!page_bar_) return;
  page_notice_ = problem;
  page_notice_reason_ = std::move(reason);
  update_page_notice();
  gtk_widget_show(page_bar_);
  if (counts_down(problem) && !page_bar_tick_) {
    page_bar_tick_ = g_timeout_add_seconds(
        1,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<GtkMainWindow*>(data);
          const bool counting = guarded(false, [self] {
            if (!self->page_notice_ || !counts_down(*self->page_notice_)) return false;
            self->update_page_notice();
            return true;
          });
          if (counting) return G_SOURCE_CONTINUE;
          self->page_bar_tick_ = 0;
          return G_SOURCE_REMOVE;
        },
        this);
  }
}

void GtkMainWindow::hide_page_notice() noexcept {
  page_notice_.reset();
  page_notice_reason_.clear();
  if (page_bar_tick_) g_source_remove(std::exchange(page_bar_tick_, 0U));
  if (!page_bar_) return;
  // Keys pressed on the bar's button must not end up nowhere once it is gone.
  GtkWidget* focus = window_ ? gtk_window_get_focus(window_) : nullptr;
  const bool had_focus = focus && (focus == page_bar_ || gtk_widget_is_ancestor(focus, page_bar_));
  gtk_widget_hide(page_bar_);
  if (had_focus && web_view_) gtk_widget_grab_focus(GTK_WIDGET(web_view_));
}

void GtkMainWindow::page_came_back() noexcept {
  if (page_notice_ == notices::PageProblem::CannotReach || page_notice_ == notices::PageProblem::ProcessEnded) {
    hide_page_notice();
  }
}

void GtkMainWindow::update_page_notice() {
  if (!page_notice_ || !page_bar_) return;
  using notices::PageProblem;
  std::optional<std::chrono::seconds> left;
  switch (*page_notice_) {
    case PageProblem::CannotReach:
    case PageProblem::ProcessEnded:
      if (retry_source_) {
        left = whole_seconds_until(retry_due_);
      } else if (!retry_uri_.empty()) {
        // The engine's error text is still loading; the wait starts after it.
        left = std::chrono::ceil<std::chrono::seconds>(retry_delay_);
      }
      break;
    case PageProblem::NotResponding:
      if (unresponsive_since_) {
        left = whole_seconds_until(*unresponsive_since_ + std::chrono::seconds(30));
        if (left->count() <= 0) {
          restart_page(false);  // shows what happened
          return;
        }
      }
      break;
    case PageProblem::Restarted:
      break;
  }
  const notices::PageNotice notice = notices::compose(*page_notice_, page_notice_reason_, left);
  // Escaped: the reason may carry what a server sent.
  g_autofree gchar* markup = g_markup_printf_escaped("<b>%s</b> %s", notice.headline.c_str(), notice.detail.c_str());
  gtk_label_set_markup(GTK_LABEL(page_bar_label_), markup);
  gtk_button_set_label(GTK_BUTTON(page_bar_button_), notice.action.c_str());
  gtk_widget_set_visible(page_bar_button_, !notice.action.empty());
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(page_bar_), notice.action.empty());
  gtk_info_bar_set_message_type(GTK_INFO_BAR(page_bar_),
                                *page_notice_ == PageProblem::Restarted ? GTK_MESSAGE_INFO : GTK_MESSAGE_WARNING);
}

void GtkMainWindow::on_page_bar_response(GtkInfoBar*, gint response, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  guarded([&] {
    if (response == kActionResponse) {
      self->reload_page(false);
    } else {
      self->hide_page_notice();
    }
  });
}

}  // namespace brindel::gtk
