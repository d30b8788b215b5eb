// A new client: the next internal number is suggested, and a probable
// duplicate is shown for the lawyer to open or to confirm.

import { useNavigate, Link } from "react-router";
import { useTranslation } from "react-i18next";
import { PageHeader } from "@/components/page";
import type { ClientDetail } from "@/lib/commands/types";
import { ClientCreationForm, useClientCreation } from "@/lib/records/client-form";

export function ClientNewPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const creation = useClientCreation();
  const open = (client: ClientDetail) => void navigate(client.id ? `/clients/${encodeURIComponent(client.id)}` : "/clients");

  return (
    <section className="max-w-3xl">
      <PageHeader kicker={t("clients.editorKicker")} title={t("clients.newTitle")} description={t("clients.editorDescription")} />
      <div className="flex flex-col gap-4">
        <ClientCreationForm
          creation={creation}
          confirmLabel={t("clients.confirmCreate")}
          errorFallback={t("app.defaultError")}
          submitLabel={t("clients.save")}
          renderName={(candidate) => (
            <Link to={`/clients/${encodeURIComponent(candidate.id)}`} className="font-semibold text-primary underline-offset-4 hover:underline">
              {candidate.fullName}
            </Link>
          )}
          onCreated={open}
          onCancel={() => void navigate("/clients")}
        />
      </div>
    </section>
  );
}
