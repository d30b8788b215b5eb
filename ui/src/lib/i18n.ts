// Interface texts: one Arabic and one English table with the same keys, both
// under the namespace "common". Arabic is the start language and the fallback.
// The back end embeds the same two files and reads their "tray" section.

import i18next, { type i18n as I18n } from "i18next";
import { initReactI18next } from "react-i18next";
import ar from "@/locales/ar.json";
import en from "@/locales/en.json";
import type { Language } from "@/lib/commands/types";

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
  void instance.use(initReactI18next).init({
    resources: { ar: { common: ar }, en: { common: en } },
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
