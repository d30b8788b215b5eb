import { createElement, lazy, Suspense, useState, type ComponentProps, type ComponentType, type ReactNode } from "react";
import type { QueryClient } from "@tanstack/react-query";
import { Link, Navigate, Route, Routes } from "react-router";
import { useTranslation } from "react-i18next";
import { PageHeader } from "@/components/page";
import { button_variants } from "@/components/ui/button";
import { Spinner } from "@/components/ui/spinner";
import type { CaseSlots } from "@/features/cases/case-detail-page";
import type { ClientSlots } from "@/features/clients/client-detail-page";
import type { PowerOfAttorneySlots } from "@/features/powers-of-attorney/power-of-attorney-detail-page";

// Every screen is loaded when it is first shown, so opening the application
// (the gate and the frame) does not wait for the code of every screen; the
// bundler gives each screen a chunk of its own (see vite.config.ts). A screen
// suspends (its Suspense boundary shows the loading state) only until its code
// has arrived once; from then on it renders at once.
const loaders: Array<() => Promise<unknown>> = [];

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- any component; the caller's type keeps its props
function on_demand<C extends ComponentType<any>>(load: () => Promise<C>): C & { preload: () => Promise<void> } {
  let loaded: C | undefined;
  let loading: Promise<C> | undefined;
  const start = () =>
    (loading ??= load().then(
      (component) => (loaded = component),
      (error: unknown) => {
        loading = undefined; // a later showing tries again
        throw error;
      },
    ));
  loaders.push(start);
  const Suspending = lazy(() => start().then((component) => ({ default: component })));
  function OnDemand(props: ComponentProps<C>) {
    // Chosen once per showing, so the screen is never remounted under the user.
    const [screen] = useState<C | typeof Suspending>(() => loaded ?? Suspending);
    return createElement(screen, props);
  }
  const screen = OnDemand as unknown as C & { preload: () => Promise<void> };
  // A failure is left for the showing, which tries again and shows it.
  screen.preload = () => start().then(
    () => undefined,
    () => undefined,
  );
  return screen;
}

/** Loads the code of every screen now (a whole-page test starts with it). */
export async function load_all_screens(): Promise<void> {
  await Promise.all(loaders.map((load) => load()));
}

const AgendaPage = on_demand(() => import("@/features/agenda/agenda-page").then((m) => m.AgendaPage));
const CaseDetailPage = on_demand(() => import("@/features/cases/case-detail-page").then((m) => m.CaseDetailPage));
const CaseListPage = on_demand(() => import("@/features/cases/case-list-page").then((m) => m.CaseListPage));
const CaseNewPage = on_demand(() => import("@/features/cases/case-new-page").then((m) => m.CaseNewPage));
const ClientDetailPage = on_demand(() => import("@/features/clients/client-detail-page").then((m) => m.ClientDetailPage));
const ClientListPage = on_demand(() => import("@/features/clients/client-list-page").then((m) => m.ClientListPage));
const ClientNewPage = on_demand(() => import("@/features/clients/client-new-page").then((m) => m.ClientNewPage));
const AttachmentsPanel = on_demand(() => import("@/features/documents/attachments-panel").then((m) => m.AttachmentsPanel));
const DeletionFlow = on_demand(() => import("@/features/deletion/deletion-flow").then((m) => m.DeletionFlow));
const PendingCleanupPanel = on_demand(() => import("@/features/deletion/deletion-flow").then((m) => m.PendingCleanupPanel));
const DocumentsPage = on_demand(() => import("@/features/documents/documents-page").then((m) => m.DocumentsPage));
const ExportAction = on_demand(() => import("@/features/export/export-action").then((m) => m.ExportAction));
const ExportAllSection = on_demand(() => import("@/features/export/export-all-section").then((m) => m.ExportAllSection));
const CaseAccountTab = on_demand(() => import("@/features/finances/account-tabs").then((m) => m.CaseAccountTab));
const ClientAccountCard = on_demand(() => import("@/features/finances/account-tabs").then((m) => m.ClientAccountCard));
const FinancesPage = on_demand(() => import("@/features/finances/finances-page").then((m) => m.FinancesPage));
const PowerOfAttorneyDetailPage = on_demand(() =>
  import("@/features/powers-of-attorney/power-of-attorney-detail-page").then((m) => m.PowerOfAttorneyDetailPage),
);
const PowerOfAttorneyListPage = on_demand(() =>
  import("@/features/powers-of-attorney/power-of-attorney-list-page").then((m) => m.PowerOfAttorneyListPage),
);
const PowerOfAttorneyNewPage = on_demand(() =>
  import("@/features/powers-of-attorney/power-of-attorney-new-page").then((m) => m.PowerOfAttorneyNewPage),
);
const SettingsPage = on_demand(() => import("@/features/settings/settings-page").then((m) => m.SettingsPage));
const TasksPage = on_demand(() => import("@/features/tasks/tasks-page").then((m) => m.TasksPage));
const TodayPage = on_demand(() => import("@/features/today/today-page").then((m) => m.TodayPage));

/**
 * Loads the code of Today, the first screen after unlocking, ahead of its
 * showing: the gate screens call it, so the workspace's first frame already
 * draws Today and its queries go out at once, instead of after a round trip
 * for the screen's code.
 */
export function preload_first_screen(): void {
  void TodayPage.preload();
}

// How often the workspace is asked whether it has settled before the next
// screen's code is loaded.
const SETTLED_POLL_MS = 250;

/**
 * Loads the code of the screens the navigation leads to, one after another,
 * each once no command is awaited and the window is idle: a screen's first
 * opening then waits for its answers alone. Loaded on the click, the agenda's
 * code and its forms came first and its queries only after them (about
 * 200 ms of a busy machine). `stop` ends it (the workspace is left); `done`
 * resolves once every screen's code is loaded.
 */
const NAVIGATED_SCREENS = [AgendaPage, TasksPage, CaseListPage, ClientListPage, PowerOfAttorneyListPage, DocumentsPage, FinancesPage, SettingsPage];

export function preload_navigated_screens(
  client: QueryClient,
  queue: readonly { preload: () => Promise<void> }[] = NAVIGATED_SCREENS,
): { stop: () => void; done: Promise<void> } {
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const settled = () =>
    new Promise<void>((resolve) => {
      const check = () => {
        if (stopped) return;
        if (client.isFetching() > 0 || client.isMutating() > 0) timer = setTimeout(check, SETTLED_POLL_MS);
        else resolve();
      };
      timer = setTimeout(check, SETTLED_POLL_MS);
    });
  const done = (async () => {
    for (const screen of queue) {
      await settled();
      if (stopped) return;
      await screen.preload();
    }
  })();
  return {
    stop: () => {
      stopped = true;
      clearTimeout(timer);
    },
    done,
  };
}

/** What shows while a screen's code loads: announced, never an empty workspace. */
export function ScreenLoading() {
  const { t } = useTranslation();
  return (
    <p className="flex items-center gap-2 py-6 text-sm text-muted-foreground">
      <Spinner label={t("app.loadingScreen")} />
      <span aria-hidden="true">{t("app.loadingScreen")}</span>
    </p>
  );
}

/**
 * A part of a screen that comes from another area, loaded on its own: a panel
 * says it is loading; a button (`quiet`) simply appears when it is ready.
 */
function Part({ children, quiet = false }: { children: ReactNode; quiet?: boolean }) {
  return <Suspense fallback={quiet ? null : <ScreenLoading />}>{children}</Suspense>;
}

export function NotFoundPage() {
  const { t } = useTranslation();
  return (
    <PageHeader
      title={t("app.notFound.title")}
      description={t("app.notFound.description")}
      actions={
        <Link to="/" className={button_variants({ variant: "outline" })}>
          {t("app.notFound.returnToToday")}
        </Link>
      }
    />
  );
}

// The record files show documents, money, export and deletion from their own
// parts of the application, handed in here so features never import each other.
/** A slot drawn in a Part of its own; a `quiet` one is a button, which simply appears. */
function in_part<A extends unknown[]>(draw: (...args: A) => ReactNode, quiet = false) {
  return (...args: A) => <Part quiet={quiet}>{draw(...args)}</Part>;
}
const case_slots: CaseSlots = {
  account: in_part((caseId, archived) => <CaseAccountTab caseId={caseId} archived={archived} />),
  attachments: in_part((caseId, archived) => <CaseAttachments caseId={caseId} archived={archived} />),
  exportAction: in_part((caseId) => <ExportAction key={caseId} caseId={caseId} />, true),
  deletion: in_part((caseId) => <DeletionFlow key={caseId} target={{ kind: "case", id: caseId }} />, true),
};
const client_slots: ClientSlots = {
  account: in_part((clientId) => <ClientAccountCard clientId={clientId} />),
  attachments: in_part((clientId) => <ClientAttachments clientId={clientId} />),
  deletion: in_part((clientId) => <DeletionFlow key={clientId} target={{ kind: "client", id: clientId }} />, true),
};
const power_of_attorney_slots: PowerOfAttorneySlots = {
  attachments: in_part((powerOfAttorneyId) => <PowerOfAttorneyAttachments powerOfAttorneyId={powerOfAttorneyId} />),
};

function CaseAttachments({ caseId, archived }: { caseId: string; archived: boolean }) {
  const { t } = useTranslation();
  return <AttachmentsPanel owner={{ caseId }} title={t("cases.detail.attachmentsTitle")} allowAdd={!archived} readOnly={archived} />;
}
function ClientAttachments({ clientId }: { clientId: string }) {
  const { t } = useTranslation();
  return <AttachmentsPanel owner={{ clientId }} title={t("clients.detail.attachmentsTitle")} />;
}
function PowerOfAttorneyAttachments({ powerOfAttorneyId }: { powerOfAttorneyId: string }) {
  const { t } = useTranslation();
  return <AttachmentsPanel owner={{ powerOfAttorneyId }} title={t("poa.documentsTitle")} />;
}

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/" element={<TodayPage />} />
      {/* The desktop shell opens the page at its file's address: that is
          Today, drawn at once (its queries go out with the workspace's first
          frame) while the address is set to "/". */}
      <Route
        path="/index.html"
        element={
          <>
            <TodayPage />
            <Navigate to="/" replace />
          </>
        }
      />
      <Route path="/clients" element={<ClientListPage />} />
      <Route path="/clients/new" element={<ClientNewPage />} />
      <Route path="/clients/:id" element={<ClientDetailPage slots={client_slots} />} />
      <Route path="/powers-of-attorney" element={<PowerOfAttorneyListPage />} />
      <Route path="/powers-of-attorney/new" element={<PowerOfAttorneyNewPage />} />
      <Route path="/powers-of-attorney/:id" element={<PowerOfAttorneyDetailPage slots={power_of_attorney_slots} />} />
      <Route path="/cases" element={<CaseListPage />} />
      <Route path="/cases/new" element={<CaseNewPage />} />
      <Route path="/cases/:id" element={<CaseDetailPage slots={case_slots} />} />
      <Route path="/calendar" element={<AgendaPage />} />
      <Route path="/tasks" element={<TasksPage />} />
      <Route path="/attachments" element={<DocumentsPage />} />
      <Route path="/finances" element={<FinancesPage />} />
      <Route
        path="/settings"
        element={
          <SettingsPage
            exportAll={(disabled) => (
              <Part>
                <ExportAllSection disabled={disabled} />
              </Part>
            )}
            dangerZone={
              <Part>
                <DeletionFlow target={{ kind: "all" }} />
                <PendingCleanupPanel />
              </Part>
            }
          />
        }
      />
      <Route path="*" element={<NotFoundPage />} />
    </Routes>
  );
}
