// The page's entry: providers, the gate state machine, and the theme and
// language kept in step with the settings.

import { useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState, type ReactNode } from "react";
import { QueryClientProvider, useQuery, useQueryClient } from "@tanstack/react-query";
import { BrowserRouter } from "react-router";
import { useTranslation } from "react-i18next";
import { DirectionProvider } from "@base-ui/react/direction-provider";
import { Toast } from "@base-ui/react/toast";
import { LanguageChoiceContext, LanguageSwitcher } from "@/components/language-switcher";
import { Alert } from "@/components/ui/alert";
import { Skeleton } from "@/components/ui/card";
import { TooltipProvider } from "@/components/ui/tooltip";
import { GateScreens, type GateCallbacks } from "@/features/gate/gate-screens";
import { useLockMutation } from "@/features/gate/api/lock";
import { settings_query, update_input_of, useSettingsQuery, useUpdateSettings } from "@/features/settings/api/settings";
import { QUERY_KEYS, app_status_query } from "@/lib/commands/cache";
import { error_message_for } from "@/lib/commands/errors";
import type { AppSettings, Language } from "@/lib/commands/types";
import { useVaultLockedListener } from "@/lib/commands/vault-locked";
import { FormatProvider, formatters_of, make_format_context, useFormatContext } from "@/lib/format/format-context";
import { as_language, change_language, direction_of } from "@/lib/i18n";
import { GlobalSearch } from "@/features/search/global-search";
import { AppShell } from "./app-shell";
import { INITIAL_GATE_STATE, compute_gate, effective_gate, gate_problem, gate_reducer, type GateEvent } from "./gate";
import { ProblemScreen } from "./problem-screen";
import { create_query_client } from "./query-client";
import { preload_first_screen } from "./routes";
import { useTheme } from "./use-theme";

export function AppRoot() {
  const [client] = useState(create_query_client);
  return (
    <QueryClientProvider client={client}>
      <BrowserRouter>
        <Gate />
      </BrowserRouter>
    </QueryClientProvider>
  );
}

/** Format context, direction, tooltips and toasts, from the outside in. */
function Providers({ settings, children }: { settings: AppSettings | undefined; children: ReactNode }) {
  const { i18n } = useTranslation();
  const language = as_language(i18n.language);
  const format = useMemo(() => make_format_context(language, settings), [language, settings]);
  return (
    <FormatProvider value={format}>
      <DirectionProvider direction={direction_of(language)}>
        <TooltipProvider delay={0}>
          <Toast.Provider>
            {children}
            <Toast.Portal>
              <Toast.Viewport className="fixed inset-x-0 bottom-4 z-[80] mx-auto flex w-fit flex-col gap-2" />
            </Toast.Portal>
          </Toast.Provider>
        </TooltipProvider>
      </DirectionProvider>
    </FormatProvider>
  );
}

/**
 * The workspace's date and number formatters, made while a gate screen shows
 * rather than in the workspace's first render: the first ones a page makes
 * load the locale's data, tens of milliseconds (about 90 in the window) by
 * which its first frame and Today's first requests would wait. The workspace
 * opens with the same format (its settings are read after it is drawn), so
 * it finds them made. After the gate's own first frame, not in it.
 */
function FormattersAhead() {
  const format = useFormatContext();
  useEffect(() => {
    const timer = window.setTimeout(() => formatters_of(format), 0);
    return () => window.clearTimeout(timer);
  }, [format]);
  return null;
}

export function Gate() {
  const { i18n } = useTranslation();
  const client = useQueryClient();
  const status = useQuery(app_status_query);
  const [state, dispatch] = useReducer(gate_reducer, INITIAL_GATE_STATE);
  const computed = compute_gate(status);
  const gate = effective_gate(computed, state);
  const settings = useSettingsQuery(computed === "ready");
  // Sent before the first screen's queries (a layout effect runs ahead of the
  // screens' own effects): the language and the theme follow the settings,
  // and the commands are answered in the order they were sent.
  useLayoutEffect(() => {
    if (computed === "ready") void client.prefetchQuery(settings_query);
  }, [client, computed]);
  const update_settings = useUpdateSettings();
  const lock = useLockMutation();
  const pending_language = useRef<Language | null>(null);

  useVaultLockedListener(() => dispatch({ type: "vault-locked" }));

  // A language save that failed is said until the next choice; a session that
  // ends takes the report with it.
  const { reset: forget_language_save } = update_settings;
  useEffect(() => {
    if (gate !== "ready") forget_language_save();
  }, [gate, forget_language_save]);

  // While a gate screen is shown, the first screen's code is fetched behind it.
  const at_gate = gate !== "ready" && gate !== "loading";
  useEffect(() => {
    if (at_gate) preload_first_screen();
  }, [at_gate]);

  // Theme: the settings' choice, "system" until they are loaded.
  useTheme(settings.data?.theme ?? "system");

  // Language: a choice made on a gate screen wins and is stored; otherwise
  // the interface follows the stored setting.
  const loaded = settings.data;
  useEffect(() => {
    if (!loaded) return;
    const pending = pending_language.current;
    pending_language.current = null;
    if (pending && pending !== loaded.language) {
      void change_language(pending);
      update_settings.mutate(update_input_of(loaded, { language: pending }));
    } else if (as_language(i18n.language) !== loaded.language) {
      void change_language(loaded.language);
    }
  }, [loaded]); // eslint-disable-line react-hooks/exhaustive-deps

  const choose_language = useCallback(
    (language: Language) => {
      void change_language(language);
      const current = client.getQueryData<AppSettings>(QUERY_KEYS.settings);
      if (current) update_settings.mutate(update_input_of(current, { language }));
      else pending_language.current = language;
    },
    [client, update_settings],
  );

  const on_lock = useCallback(async () => {
    await lock.mutateAsync();
    dispatch({ type: "locked" });
  }, [lock]);

  const send = (event: GateEvent) => () => dispatch(event);
  const callbacks: GateCallbacks = {
    onSwitchToRecovery: send({ type: "switch-to-recovery" }),
    onBackToUnlock: send({ type: "back-to-unlock" }),
    onSwitchToRestore: send({ type: "switch-to-restore" }),
    onLeaveRestore: send({ type: "leave-restore" }),
    onRestored: send({ type: "restored" }),
    onSetupSucceeded: (recoveryKey) => dispatch({ type: "setup-succeeded", recoveryKey }),
    onUnlocked: send({ type: "unlocked" }),
    onRecovered: send({ type: "recovered" }),
    onRecoveryKeySaved: send({ type: "recovery-key-saved" }),
  };

  let content: ReactNode;
  if (gate === "ready") {
    content = (
      <>
        {lock.isError && (
          <Alert variant="destructive" className="rounded-none border-x-0 border-t-0">
            {i18n.t("app.defaultError")}
          </Alert>
        )}
        {update_settings.isError && (
          <Alert variant="destructive" className="rounded-none border-x-0 border-t-0">
            {error_message_for(update_settings.error, i18n.t("settings.saveError"))}
          </Alert>
        )}
        <AppShell
          onLock={() => on_lock().catch(() => undefined)}
          lockTimeoutMinutes={settings.data?.lockTimeoutMinutes}
          searchPalette={(close) => <GlobalSearch palette onNavigate={close} />}
        />
      </>
    );
  } else {
    const problem = gate_problem(status, gate);
    content = (
      <>
        {/* In the corner of the page, not of the window: it scrolls away with
            the page instead of covering the card, whose screen keeps room for it. */}
        <header className="absolute end-4 top-4 z-10">
          <LanguageSwitcher />
        </header>
        {problem ? (
          <ProblemScreen
            problem={problem}
            error={status.error}
            retrying={status.isFetching}
            onRetry={() => void status.refetch()}
            onRestore={send({ type: "switch-to-restore" })}
          />
        ) : gate === "loading" ? (
          <main className="flex min-h-full items-center justify-center p-6">
            <div role="status" aria-label={i18n.t("app.loading")} className="flex w-full max-w-md flex-col gap-3">
              <Skeleton className="h-10 w-1/2" />
              <Skeleton className="h-32 w-full" />
            </div>
          </main>
        ) : (
          <>
            <FormattersAhead />
            <GateScreens key={gate} screen={gate} recoveryKey={state.pendingRecoveryKey} {...callbacks} />
          </>
        )}
      </>
    );
  }

  return (
    <LanguageChoiceContext.Provider value={choose_language}>
      <Providers settings={settings.data}>{content}</Providers>
    </LanguageChoiceContext.Provider>
  );
}
