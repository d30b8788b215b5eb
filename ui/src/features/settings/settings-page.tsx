// The settings page at "/settings": one tab per area, chosen by the address's
// "tab" parameter so that links (the footer's "about", the privacy tab's
// "manage backups") open the right one.

import type { ReactNode } from "react";
import { useSearchParams } from "react-router";
import { useTranslation } from "react-i18next";
import { PageHeader, QuietStatus } from "@/components/page";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Icon, type IconName } from "@/components/ui/icon";
import { Tab, Tabs, TabsList, TabsPanel } from "@/components/ui/tabs";
import type { AppSettings } from "@/lib/commands/types";
import { AboutTab } from "./about-tab";
import { useSettingsQuery, useTrayAvailable, useUnlocked } from "./api/settings";
import { BackupsTab } from "./backups-tab";
import { GeneralTab } from "./general-tab";
import { PrivacyTab } from "./privacy-tab";
import { ProfileTab } from "./profile-tab";
import { SecurityTab } from "./security-tab";
import { useSettingsForm } from "./settings-form";

export const SETTINGS_TABS = ["profile", "general", "security", "backups", "privacy", "about"] as const;
export type SettingsTab = (typeof SETTINGS_TABS)[number];

const TAB_ICONS: Record<SettingsTab, IconName> = {
  profile: "clients",
  general: "settings",
  security: "shield",
  backups: "backup",
  privacy: "lock",
  about: "documents",
};

/** A missing or unknown "tab" parameter means the profile tab. */
export function tab_of(value: string | null): SettingsTab {
  return (SETTINGS_TABS as readonly string[]).includes(value ?? "") ? (value as SettingsTab) : "profile";
}

/**
 * `exportAll`: the card of the export of every record, which the backups
 * panel shows (blocked while the panel is busy); `dangerZone`: what the
 * privacy tab's danger zone holds (the delete-all flow and the retry of
 * pending file removals). The application level hands them in, so the
 * settings never import another feature.
 */
export function SettingsPage({ exportAll, dangerZone }: { exportAll?: (disabled: boolean) => ReactNode; dangerZone?: ReactNode } = {}) {
  const { t } = useTranslation();
  const unlocked = useUnlocked();
  const settings = useSettingsQuery(unlocked);

  if (settings.isPending && !settings.isError) {
    return <QuietStatus>{t("settings.loading")}</QuietStatus>;
  }
  if (settings.isError || !settings.data) {
    return (
      <Alert variant="destructive" className="flex flex-wrap items-center justify-between gap-3">
        <span>{t("settings.loadError")}</span>
        <Button variant="outline" size="sm" disabled={settings.isFetching} onClick={() => void settings.refetch()}>
          {t("settings.retry")}
        </Button>
      </Alert>
    );
  }
  return <SettingsTabs settings={settings.data} unlocked={unlocked} exportAll={exportAll} dangerZone={dangerZone} />;
}

function SettingsTabs({
  settings,
  unlocked,
  exportAll,
  dangerZone,
}: {
  settings: AppSettings;
  unlocked: boolean;
  exportAll?: (disabled: boolean) => ReactNode;
  dangerZone?: ReactNode;
}) {
  const { t } = useTranslation();
  const [params, set_params] = useSearchParams();
  const active = tab_of(params.get("tab"));
  const form = useSettingsForm(settings);
  // Polled for as long as the page is shown, whichever tab is open.
  useTrayAvailable();

  const choose = (tab: SettingsTab) => {
    form.clear_outcome();
    set_params(
      (current) => {
        const next = new URLSearchParams(current);
        if (tab === "profile") next.delete("tab");
        else next.set("tab", tab);
        return next;
      },
      { replace: false },
    );
  };

  // Every tab has its panel, in the list's order.
  const panels: Record<SettingsTab, ReactNode> = {
    profile: <ProfileTab enabled={unlocked} />,
    general: <GeneralTab settings={form} />,
    security: <SecurityTab settings={form} storedTimeout={settings.lockTimeoutMinutes} />,
    backups: <BackupsTab exportAll={exportAll} />,
    privacy: <PrivacyTab dangerZone={dangerZone} />,
    about: <AboutTab />,
  };

  return (
    <section>
      <PageHeader kicker={t("settings.kicker")} title={t("settings.title")} description={t("settings.description")} />
      <Tabs
        value={active}
        onValueChange={(value) => choose(tab_of(String(value)))}
        orientation="vertical"
        className="grid gap-6 md:grid-cols-[14rem_1fr]"
      >
        <TabsList aria-label={t("settings.sectionsLabel")} className="self-start max-[761px]:grid max-[761px]:grid-cols-2">
          {SETTINGS_TABS.map((tab) => (
            <Tab key={tab} value={tab} className="flex items-center gap-2 text-start">
              <Icon name={TAB_ICONS[tab]} size={18} />
              {t(`settings.tabs.${tab}`)}
            </Tab>
          ))}
        </TabsList>
        <div className="min-w-0">
          {SETTINGS_TABS.map((tab) => (
            <TabsPanel key={tab} value={tab}>
              {panels[tab]}
            </TabsPanel>
          ))}
        </div>
      </Tabs>
    </section>
  );
}
