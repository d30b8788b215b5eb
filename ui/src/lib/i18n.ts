// Interface texts: one Arabic and one English table with the same keys, both
// under the namespace "common". Arabic is the start language and the fallback.
// The back end embeds the same two files and reads their "tray" section.
// Arabic is part of the first load; English is loaded the first time it is
// chosen (changing the language waits for it), so a page that opens in
// Arabic never carries both tables.

import i18next, { type BackendModule, type i18n as I18n, type ResourceKey } from "i18next";
import { initReactI18next } from "react-i18next";
import ar from "@/locales/ar.json";
import type { Language } from "@/lib/commands/types";

const texts: BackendModule = {
  type: "backend",
  init: () => undefined,
  read(language, _namespace, callback) {
    const table: Promise<ResourceKey> =
      language === "en" ? import("@/locales/en.json").then((m) => m.default) : Promise.resolve(ar);
    table.then(
      (loaded) => callback(null, loaded),
      (error: unknown) => callback(error instanceof Error ? error : new Error(String(error)), null),
    );
  },
};

export const LANGUAGES: readonly Language[] = ["ar", "en"];

export type Direction = "rtl" | "ltr";

export function direction_of(language: string): Direction {
  return language === "ar" ? "rtl" : "ltr";
}

export function as_language(language: string | undefined): Language {
  return language === "en" ? "en" : "ar";
}

/** Keeps `lang` and `dir` of the document in step with the active language. */
export function apply_document_language(language: string): void {
  const root = document.documentElement;
  root.setAttribute("lang", language);
  root.setAttribute("dir", direction_of(language));
}

export function create_i18n(): I18n {
  const instance = i18next.createInstance();
  instance.on("languageChanged", apply_document_language);
  void instance.use(texts).use(initReactI18next).init({
    resources: { ar: { common: ar } },
    partialBundledLanguages: true,
    lng: "ar",
    fallbackLng: "ar",
    supportedLngs: ["ar", "en"],
    ns: ["common"],
    defaultNS: "common",
    interpolation: { escapeValue: false },
    returnNull: false,
    initAsync: false,
  });
  apply_document_language(instance.language);
  return instance;
}

/** The page's one translation instance, ready before the first render. */
export const i18n = create_i18n();

export function change_language(language: Language): Promise<unknown> {
  return i18n.changeLanguage(language);
}
