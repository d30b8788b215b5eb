import { createContext, useContext } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "@/components/ui/button";
import type { Language } from "@/lib/commands/types";
import { as_language } from "@/lib/i18n";

/** What choosing a language does; the application root supplies it. */
export const LanguageChoiceContext = createContext<(language: Language) => void>(() => undefined);

const OWN_NAME: Record<Language, string> = { ar: "العربية", en: "English" };

export function LanguageSwitcher({ className }: { className?: string }) {
  const { i18n } = useTranslation();
  const choose = useContext(LanguageChoiceContext);
  const other: Language = as_language(i18n.language) === "ar" ? "en" : "ar";
  return (
    <Button variant="ghost" size="sm" className={className} lang={other} onClick={() => choose(other)}>
      {OWN_NAME[other]}
    </Button>
  );
}
