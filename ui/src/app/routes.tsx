import { Link, Navigate, Route, Routes } from "react-router";
import { useTranslation } from "react-i18next";
import { PageHeader } from "@/components/page";
import { button_variants } from "@/components/ui/button";
import { AgendaPage } from "@/features/agenda/agenda-page";
import { CaseDetailPage } from "@/features/cases/case-detail-page";
import { CaseListPage } from "@/features/cases/case-list-page";
import { CaseNewPage } from "@/features/cases/case-new-page";
import { ClientDetailPage } from "@/features/clients/client-detail-page";
import { ClientListPage } from "@/features/clients/client-list-page";
import { ClientNewPage } from "@/features/clients/client-new-page";
import { DeletionFlow, PendingCleanupPanel } from "@/features/deletion/deletion-flow";
import { DocumentsPage } from "@/features/documents/documents-page";
import { FinancesPage } from "@/features/finances/finances-page";
import { PowerOfAttorneyDetailPage } from "@/features/powers-of-attorney/power-of-attorney-detail-page";
import { PowerOfAttorneyListPage } from "@/features/powers-of-attorney/power-of-attorney-list-page";
import { PowerOfAttorneyNewPage } from "@/features/powers-of-attorney/power-of-attorney-new-page";
import { SettingsPage } from "@/features/settings/settings-page";
import { TasksPage } from "@/features/tasks/tasks-page";
import { TodayPage } from "@/features/today/today-page";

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

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/" element={<TodayPage />} />
      {/* The desktop shell opens the page at its file's address: that is Today. */}
      <Route path="/index.html" element={<Navigate to="/" replace />} />
      <Route path="/clients" element={<ClientListPage />} />
      <Route path="/clients/new" element={<ClientNewPage />} />
      <Route path="/clients/:id" element={<ClientDetailPage />} />
      <Route path="/powers-of-attorney" element={<PowerOfAttorneyListPage />} />
      <Route path="/powers-of-attorney/new" element={<PowerOfAttorneyNewPage />} />
      <Route path="/powers-of-attorney/:id" element={<PowerOfAttorneyDetailPage />} />
      <Route path="/cases" element={<CaseListPage />} />
      <Route path="/cases/new" element={<CaseNewPage />} />
      <Route path="/cases/:id" element={<CaseDetailPage />} />
      <Route path="/calendar" element={<AgendaPage />} />
      <Route path="/tasks" element={<TasksPage />} />
      <Route path="/attachments" element={<DocumentsPage />} />
      <Route path="/finances" element={<FinancesPage />} />
      <Route
        path="/settings"
        element={
          <SettingsPage
            dangerZone={
              <>
                <DeletionFlow target={{ kind: "all" }} />
                <PendingCleanupPanel />
              </>
            }
          />
        }
      />
      <Route path="*" element={<NotFoundPage />} />
    </Routes>
  );
}
