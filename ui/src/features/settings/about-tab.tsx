import { useTranslation } from "react-i18next";
import { DeveloperContacts } from "@/components/developer-contacts";
import { open_developer_contact } from "./api/settings";
import { Section } from "./section";
import { SupportBundleDialog } from "./support-bundle-dialog";

declare const __APP_VERSION__: string;

/** The application's version, taken from the build (the project() line of CMakeLists.txt). */
export const APP_VERSION: string = __APP_VERSION__;

export function AboutTab() {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-6">
      <Section title={t("app.brandName")} hint={t("app.brandTagline")}>
        <div className="flex items-center gap-4">
          <img src="/logo.png" alt={t("app.brandLogoAlt")} className="size-16 rounded-xl" />
          <div className="flex flex-col gap-1 text-sm">
            <p className="font-semibold">{t("settings.about.version", { version: APP_VERSION })}</p>
            <p>{t("settings.about.description")}</p>
            <p className="text-muted-foreground">{t("app.localOnly")}</p>
          </div>
        </div>
      </Section>
      <Section title={t("settings.about.developerTitle")} hint={t("settings.about.contactHint")}>
        <nav aria-label={t("settings.about.contactLabel")}>
          <DeveloperContacts onOpen={open_developer_contact} />
        </nav>
      </Section>
      <SupportBundleDialog />
    </div>
  );
}
