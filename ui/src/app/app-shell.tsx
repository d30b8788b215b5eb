// The frame around every screen while the vault is open: sidebar, top bar,
// workspace, footer, the drawer of narrow windows and the search palette.

import { Suspense, useEffect, useRef, useState, type ReactNode } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { Link, NavLink, useLocation, useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import { DeveloperContacts } from "@/components/developer-contacts";
import { focus_place_now, return_focus_to, type FocusPlace } from "@/components/focus-return";
import { LanguageSwitcher } from "@/components/language-switcher";
import { focus_screen, useScreenFocus } from "@/components/screen-focus";
import { Button } from "@/components/ui/button";
import { DialogClose, DialogPopup, DialogRoot, DialogTitle, SheetPopup } from "@/components/ui/dialog";
import { Icon } from "@/components/ui/icon";
import { Menu, MenuItem } from "@/components/ui/menu";
import { open_developer_contact } from "@/features/settings/api/settings";
import { cn } from "@/lib/cn";
import { AppRoutes, preload_navigated_screens, ScreenLoading } from "./routes";
import { DEFAULT_LOCK_TIMEOUT_MINUTES, useIdleLock } from "./use-idle-lock";

interface NavItem {
  to: string;
  label: string;
  icon: string;
}

export const NAVIGATION: ReadonlyArray<{ group: string; items: readonly NavItem[] }> = [
  {
    group: "nav.groups.daily",
    items: [
      { to: "/", label: "nav.today", icon: "home" },
      { to: "/calendar", label: "nav.agenda", icon: "calendar" },
      { to: "/tasks", label: "nav.tasks", icon: "tasks" },
    ],
  },
  {
    group: "nav.groups.records",
    items: [
      { to: "/clients", label: "nav.clients", icon: "clients" },
      { to: "/cases", label: "nav.cases", icon: "cases" },
      { to: "/powers-of-attorney", label: "nav.powersOfAttorney", icon: "poa" },
      { to: "/attachments", label: "nav.documents", icon: "documents" },
    ],
  },
  {
    group: "nav.groups.office",
    items: [
      { to: "/finances", label: "nav.finances", icon: "finances" },
      { to: "/settings", label: "nav.settings", icon: "settings" },
    ],
  },
];

const CREATE_MENU: ReadonlyArray<{ to: string; label: string; icon: string }> = [
  { to: "/clients/new", label: "dashboard.addClient", icon: "clients" },
  { to: "/cases/new", label: "dashboard.addCase", icon: "cases" },
  { to: "/calendar?create=hearing", label: "app.addHearing", icon: "calendar" },
  { to: "/tasks?create=task", label: "app.addTask", icon: "tasks" },
];

const is_apple = (user_agent: string) => /Mac|iPhone|iPad/.test(user_agent);

export function shortcut_hint(user_agent: string): string {
  return is_apple(user_agent) ? "⌘ K" : "Ctrl K";
}

/** The same shortcut as assistive technology names keys. */
export function shortcut_keys(user_agent: string): string {
  return is_apple(user_agent) ? "Meta+K" : "Control+K";
}

function Navigation({ on_choose }: { on_choose?: (to: string) => void }) {
  const { t } = useTranslation();
  return (
    <nav className="flex flex-col gap-5 px-3">
      {NAVIGATION.map(({ group, items }) => (
        <div key={group}>
          <p className="px-2 pb-1 text-xs font-semibold text-sidebar-muted">{t(group)}</p>
          <ul className="flex flex-col gap-0.5">
            {items.map((item) => (
              <li key={item.to}>
                <NavLink
                  to={item.to}
                  end={item.to === "/"}
                  onClick={() => on_choose?.(item.to)}
                  className={({ isActive }) =>
                    cn("flex items-center gap-3 rounded-md px-2 py-2 text-sm font-semibold hover:bg-sidebar-accent", isActive && "bg-sidebar-accent text-white")
                  }
                >
                  <Icon name={item.icon} />
                  {t(item.label)}
                </NavLink>
              </li>
            ))}
          </ul>
        </div>
      ))}
    </nav>
  );
}

function Brand() {
  const { t } = useTranslation();
  return (
    <div className="flex items-center gap-3 px-5 py-5">
      <img src="/logo.png" alt={t("app.brandLogoAlt")} className="size-10 rounded-lg" />
      <div>
        <p className="text-lg font-bold leading-tight">{t("app.brandName")}</p>
        <p className="text-xs text-sidebar-muted">{t("app.brandTagline")}</p>
      </div>
    </div>
  );
}

function SidebarFooter({ on_lock }: { on_lock: () => void }) {
  const { t } = useTranslation();
  return (
    <div className="mt-auto flex flex-col gap-2 border-t border-white/10 px-5 py-4">
      <p className="flex items-center gap-2 text-xs text-sidebar-muted">
        <Icon name="shield" size={16} />
        {t("app.localOnly")}
      </p>
      <Button variant="ghost" className="justify-start text-sidebar-foreground hover:bg-sidebar-accent hover:text-white" onClick={on_lock}>
        <Icon name="lock" />
        {t("nav.lock")}
      </Button>
    </div>
  );
}

function Footer() {
  const { t } = useTranslation();
  return (
    <footer className="no-print flex flex-wrap items-center justify-between gap-3 border-t border-border px-6 py-3 text-muted-foreground">
      <Link to="/settings?tab=about" className="text-xs underline-offset-4 hover:underline">
        {t("settings.tabs.about")}
      </Link>
      <DeveloperContacts onOpen={open_developer_contact} />
    </footer>
  );
}

export function AppShell({ onLock, lockTimeoutMinutes, searchPalette }: { onLock: () => Promise<unknown> | void; lockTimeoutMinutes?: number; searchPalette?: (close: () => void) => ReactNode }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const [drawer_open, set_drawer_open] = useState(false);
  const [palette_open, set_palette_open] = useState(false);
  // The palette opens from anywhere (Ctrl+K): closed without choosing a hit,
  // it gives the focus back to where it was; a chosen hit opens another
  // page, whose heading takes the focus.
  const [palette_was_open, set_palette_was_open] = useState(false);
  const [palette_return, set_palette_return] = useState<{ place: FocusPlace | null; path: string } | null>(null);
  if (palette_open !== palette_was_open) {
    set_palette_was_open(palette_open);
    if (palette_open) set_palette_return({ place: focus_place_now(), path: window.location.pathname });
  }
  const palette_final_focus = () =>
    palette_return !== null && palette_return.path === window.location.pathname ? (return_focus_to(palette_return.place) ?? true) : false;
  const lock = () => void onLock();
  // The other screens' code is loaded behind the first one, once its answers have come.
  const client = useQueryClient();
  useEffect(() => preload_navigated_screens(client).stop, [client]);
  // Entering the workspace and every change of page put the focus on the new
  // page's heading (or the first field it focused itself).
  const main = useRef<HTMLElement>(null);
  useScreenFocus(main, pathname);
  // A drawer closed by going to another page leaves the focus to that page;
  // closed otherwise, it gives the focus back to its menu button.
  const drawer_navigated = useRef(false);
  const open_drawer = () => {
    drawer_navigated.current = false;
    set_drawer_open(true);
  };
  const close_drawer_for = (to: string) => {
    drawer_navigated.current = new URL(to, window.location.href).pathname !== pathname;
    set_drawer_open(false);
  };

  useEffect(() => {
    window.scrollTo({ top: 0, left: 0, behavior: "instant" });
  }, [pathname]);

  useIdleLock(lockTimeoutMinutes ?? DEFAULT_LOCK_TIMEOUT_MINUTES, onLock);

  useEffect(() => {
    const on_key = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "k") {
        event.preventDefault();
        event.stopPropagation();
        set_palette_open(true);
      }
    };
    window.addEventListener("keydown", on_key, { capture: true });
    return () => window.removeEventListener("keydown", on_key, { capture: true });
  }, []);

  const hint = shortcut_hint(navigator.userAgent);

  return (
    <div className="flex min-h-full">
      <a
        href="#main-content"
        className="no-print sr-only z-50 rounded-md bg-primary px-4 py-2 text-sm font-semibold text-primary-foreground focus:not-sr-only focus:fixed focus:start-3 focus:top-3"
        onClick={(event) => {
          // The page's own focus move, not a jump to an address fragment.
          event.preventDefault();
          if (main.current) focus_screen(main.current);
        }}
      >
        {t("app.skipToContent")}
      </a>
      <aside data-surface="sidebar" className="no-print sticky top-0 hidden h-screen w-64 shrink-0 flex-col overflow-y-auto bg-sidebar text-sidebar-foreground wide:flex">
        <Brand />
        <Navigation />
        <SidebarFooter on_lock={lock} />
      </aside>

      <div className="flex min-w-0 flex-1 flex-col">
        {/* Opaque, with no backdrop filter: a blurred backdrop under a sticky header is drawn again at every frame of every scroll, a quarter of a scroll frame in this window. */}
        <header className="no-print sticky top-0 z-20 flex items-center gap-2 border-b border-border bg-background px-4 py-2">
          <Button variant="ghost" size="icon" className="wide:hidden" aria-label={t("app.openMenu")} onClick={open_drawer}>
            <Icon name="menu" />
          </Button>
          {/* Named by what it shows (the placeholder and the shortcut), so a
              user who says or reads the visible text finds it. */}
          <button
            type="button"
            onClick={() => set_palette_open(true)}
            className="hidden h-9 w-full max-w-md items-center gap-2 rounded-md border border-input bg-card px-3 text-sm text-muted-foreground narrow:flex"
            aria-keyshortcuts={shortcut_keys(navigator.userAgent)}
          >
            <Icon name="search" size={18} />
            <span className="flex-1 text-start">{t("search.placeholder")}</span>{" "}
            <kbd className="ltr-isolate rounded border border-border px-1.5 text-xs">{hint}</kbd>
          </button>
          <Button variant="ghost" size="icon" className="narrow:hidden" aria-label={t("search.openPalette")} onClick={() => set_palette_open(true)}>
            <Icon name="search" />
          </Button>
          <div className="ms-auto flex items-center gap-1">
            <Menu
              trigger={
                <Button size="sm">
                  <Icon name="plus" size={18} />
                  {t("app.add")}
                </Button>
              }
            >
              {CREATE_MENU.map((entry) => (
                <MenuItem key={entry.to} onClick={() => void navigate(entry.to)}>
                  <Icon name={entry.icon} size={18} />
                  {t(entry.label)}
                </MenuItem>
              ))}
            </Menu>
            <LanguageSwitcher />
            <Button variant="ghost" size="icon" aria-label={t("app.lockButton")} onClick={lock}>
              <Icon name="lock" />
            </Button>
          </div>
        </header>

        <main ref={main} id="main-content" tabIndex={-1} className="flex-1 px-6 py-6 focus-visible:outline-none">
          <Suspense fallback={<ScreenLoading />}>
            <AppRoutes />
          </Suspense>
        </main>
        <Footer />
      </div>

      <DialogRoot open={drawer_open} onOpenChange={set_drawer_open}>
        <SheetPopup title={t("app.brandName")} finalFocus={() => !drawer_navigated.current}>
          <div className="flex items-center justify-between pe-3">
            <DialogTitle render={<div />}>
              <Brand />
            </DialogTitle>
            <DialogClose render={<Button variant="ghost" size="icon-sm" className="text-sidebar-foreground" aria-label={t("app.closeMenu")} />}>
              <Icon name="close" />
            </DialogClose>
          </div>
          {/* Only the navigation scrolls: the lock and the about link stay in
              view however low the window is. */}
          <div className="min-h-0 flex-1 overflow-y-auto py-1">
            <Navigation on_choose={close_drawer_for} />
          </div>
          <div className="shrink-0">
            <SidebarFooter
              on_lock={() => {
                set_drawer_open(false);
                lock();
              }}
            />
            <div className="px-5 pb-4 text-sidebar-muted">
              <Link to="/settings?tab=about" className="text-xs underline-offset-4 hover:underline" onClick={() => close_drawer_for("/settings?tab=about")}>
                {t("settings.tabs.about")}
              </Link>
            </div>
          </div>
        </SheetPopup>
      </DialogRoot>

      <DialogRoot open={palette_open} onOpenChange={set_palette_open}>
        <DialogPopup size="md" className="top-24 translate-y-0" finalFocus={palette_final_focus}>
          <DialogTitle className="mb-3 text-lg font-bold">{t("search.paletteTitle")}</DialogTitle>
          {searchPalette?.(() => set_palette_open(false))}
        </DialogPopup>
      </DialogRoot>
    </div>
  );
}
