// The office's money at "/finances": the register of payments or of expenses
// over all cases and clients, narrowed by a case and a client, with the account
// of the selected case. The query parameters "case" and "client" preset the
// filters once, when the screen opens.

import { useCallback, useMemo, useState } from "react";
import { useSearchParams } from "react-router";
import { useTranslation } from "react-i18next";
import { DataTable, type TableColumn } from "@/components/data-table";
import { Field } from "@/components/field";
import { RecordPicker } from "@/components/inputs/record-picker";
import { PageHeader, SectionLoader } from "@/components/page";
import { Alert } from "@/components/ui/alert";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Tab, Tabs, TabsList } from "@/components/ui/tabs";
import type { CaseListItem, ClientListItem, ExpenseListInput, PaymentListInput } from "@/lib/commands/types";
import { useFormatters } from "@/lib/format/format-context";
import { by_id } from "@/lib/records/by-id";
import { case_picker_items, useCase } from "@/lib/records/cases";
import { client_picker_items } from "@/lib/records/clients";
import {
  entry_client_id,
  entry_date,
  useAllCases,
  useAllClients,
  useCaseAccount,
  useExpenseList,
  usePaymentList,
  type Entry,
  type EntryKind,
} from "./api/finances";
import { AccountFigures } from "./account-figures";
import { EntryDialog, is_entry_read_only, type DialogState } from "./entry-dialog";

/** The list input of the filters: an empty filter is left out, so equal views share one cache entry. */
function filters_of<K extends string>(pairs: Record<K, string>): Partial<Record<K, string>> {
  return Object.fromEntries(Object.entries(pairs).filter(([, id]) => id !== "")) as Partial<Record<K, string>>;
}

export function FinancesPage() {
  const { t, i18n } = useTranslation();
  const format = useFormatters();
  const [params] = useSearchParams();
  const [tab, set_tab] = useState<EntryKind>("payment");
  const [case_filter, set_case_filter] = useState(() => params.get("case") ?? "");
  const [client_filter, set_client_filter] = useState(() => params.get("client") ?? "");
  const [dialog, set_dialog] = useState<DialogState>(null);
  const inspect = useCallback((entry: Entry) => set_dialog({ type: entry.type, entry, mode: "inspect" }), []);
  const edit = useCallback((entry: Entry) => set_dialog({ type: entry.type, entry, mode: "edit" }), []);

  const cases = useAllCases();
  const clients = useAllClients();
  const detail = useCase(case_filter);
  const account = useCaseAccount(case_filter);
  const payments = usePaymentList(filters_of({ caseId: case_filter, payerClientId: client_filter }) as PaymentListInput);
  const expenses = useExpenseList(filters_of({ caseId: case_filter, clientId: client_filter }) as ExpenseListInput);

  const entries: Entry[] | undefined = useMemo(
    () =>
      tab === "payment"
        ? payments.data?.map((value) => ({ type: "payment" as const, value }))
        : expenses.data?.map((value) => ({ type: "expense" as const, value })),
    [tab, payments.data, expenses.data],
  );
  const list_failed = tab === "payment" ? payments.isError : expenses.isError;
  const shown = list_failed ? [] : (entries ?? []);
  const total = shown.reduce((sum, entry) => sum + entry.value.amountMinor, 0);

  const selected_case = by_id(cases.data).get(case_filter);
  const add_disabled = case_filter !== "" && (!detail.data || detail.data.archivedAt !== null || selected_case?.archivedAt != null);
  const case_items = case_picker_items(cases.data, i18n.language);
  const parties = tab === "payment" && case_filter !== "" ? detail.data?.clients : undefined;
  const party_items = useMemo(() => parties?.map((c) => ({ value: c.clientId, label: c.fullName })), [parties]);
  const client_items = party_items ?? client_picker_items(clients.data);

  return (
    <section className="flex flex-col gap-6">
      <PageHeader
        kicker={t("finances.kicker")}
        title={t("finances.title")}
        description={t("finances.description")}
        actions={
          <Button disabled={add_disabled} onClick={() => set_dialog({ type: tab, mode: "edit" })}>
            {t(`finances.add.${tab}`)}
          </Button>
        }
      />
      <Tabs value={tab} onValueChange={(value) => set_tab(value as EntryKind)}>
        <TabsList aria-label={t("finances.tabsLabel")}>
          <Tab value="payment">{t("finances.payments")}</Tab>
          <Tab value="expense">{t("finances.expenses")}</Tab>
        </TabsList>
      </Tabs>
      <div className="grid items-end gap-4 sm:grid-cols-[1fr_1fr_auto]">
        <Field label={t("finances.case")}>
          <RecordPicker
            name="case"
            items={case_items}
            value={case_filter}
            loading={cases.isPending}
            placeholder={t("tasks.allCases")}
            emptyText={t("cases.noResults")}
            onChange={(event) => {
              set_case_filter(event.target.value);
              set_client_filter("");
            }}
          />
        </Field>
        <Field label={t("finances.client")}>
          <RecordPicker
            name="client"
            items={client_items}
            value={client_filter}
            loading={clients.isPending}
            placeholder={t("tasks.allClients")}
            onChange={(event) => set_client_filter(event.target.value)}
          />
        </Field>
        <Button
          variant="secondary"
          onClick={() => {
            set_case_filter("");
            set_client_filter("");
          }}
        >
          {t("tasks.clearFilters")}
        </Button>
      </div>
      {case_filter !== "" && (
        <section aria-label={t("finances.caseAccount")} className="flex flex-col gap-2">
          <h2 className="text-base font-bold">{t("finances.caseAccount")}</h2>
          <SectionLoader query={account} section={t("finances.caseAccount")}>
            {(summary) => <AccountFigures summary={summary} />}
          </SectionLoader>
        </section>
      )}
      <section className="flex flex-col gap-3">
        <div className="flex flex-wrap items-baseline justify-between gap-2">
          <h2 className="text-lg font-bold">{t(`finances.register.${tab}`)}</h2>
          <p className="text-sm text-muted-foreground">
            {t("finances.totalLine", { count: shown.length, total: `\u2068${format.money(total)}\u2069` })}
          </p>
        </div>
        {list_failed ? (
          <Alert variant="destructive">{t("finances.loadError")}</Alert>
        ) : entries && entries.length === 0 ? (
          <p className="text-sm text-muted-foreground">{t(`finances.empty.${tab}`)}</p>
        ) : (
          <Register
            entries={shown}
            cases={cases.data}
            clients={clients.data}
            onInspect={inspect}
            onEdit={edit}
          />
        )}
      </section>
      <EntryDialog state={dialog} onChange={set_dialog} initialCaseId={case_filter} cases={cases.data} clients={clients.data} />
    </section>
  );
}

function Register({ entries, cases, clients, onInspect, onEdit }: {
  entries: Entry[];
  cases: CaseListItem[] | undefined;
  clients: ClientListItem[] | undefined;
  onInspect: (entry: Entry) => void;
  onEdit: (entry: Entry) => void;
}) {
  const { t } = useTranslation();
  const format = useFormatters();
  const columns = useMemo<TableColumn<Entry>[]>(() => {
    const case_map = by_id(cases);
    const client_map = by_id(clients);
    const case_number = (entry: Entry) => (entry.value.caseId ? case_map.get(entry.value.caseId)?.internalNumber : undefined);
    const client_name = (entry: Entry) => {
      const id = entry_client_id(entry);
      return id ? client_map.get(id)?.fullName : undefined;
    };
    const badge = (entry: Entry) =>
      entry.type === "payment"
        ? entry.value.paymentMethod
          ? t(`finances.methods.${entry.value.paymentMethod}`)
          : t("finances.paymentFallback")
        : t(`finances.expenseTypes.${entry.value.expenseType}`);
    const link = (entry: Entry) => [case_number(entry) ?? "—", client_name(entry)].filter(Boolean).join(" · ");
    return [
      {
        header: t("finances.columns.date"),
        text: (entry) => format.date(entry_date(entry)),
        cell: (entry) => (
          <button
            type="button"
            className="underline-offset-2 hover:underline"
            aria-label={t(`finances.viewAria.${entry.type}`, { date: format.date(entry_date(entry)) })}
            onClick={() => onInspect(entry)}
          >
            {format.date(entry_date(entry))}
          </button>
        ),
      },
      {
        header: t("finances.columns.type"),
        text: (entry) => [badge(entry), entry.value.notes].filter(Boolean).join(" "),
        cell: (entry) => (
          <>
            <Badge variant="secondary">{badge(entry)}</Badge>
            {entry.value.notes && <p className="mt-1 text-xs text-muted-foreground">{entry.value.notes}</p>}
          </>
        ),
      },
      {
        header: t("finances.columns.link"),
        text: link,
        cell: (entry) => {
          const name = client_name(entry);
          return (
            <>
              <bdi>{case_number(entry) ?? "—"}</bdi>
              {name && (
                <>
                  {" · "}
                  <bdi>{name}</bdi>
                </>
              )}
            </>
          );
        },
      },
      {
        header: t("finances.columns.amount"),
        text: (entry) => format.money(entry.value.amountMinor),
        cell: (entry) => <bdi>{format.money(entry.value.amountMinor)}</bdi>,
        className: (entry) => (entry.type === "payment" ? "text-primary" : "text-destructive"),
      },
      {
        header: <span className="sr-only">{t("finances.columns.actions")}</span>,
        text: () => t("records.edit"),
        cell: (entry) => (
          <Button variant="outline" size="sm" disabled={is_entry_read_only(entry, cases)} onClick={() => onEdit(entry)}>
            {t("records.edit")}
          </Button>
        ),
      },
    ];
  }, [t, format, cases, clients, onInspect, onEdit]);
  return (
    <DataTable
      rows={entries}
      columns={columns}
      rowKey={(entry) => entry.value.id}
      caption={t("finances.caption")}
      captionClassName="sr-only"
      rowClassName="cursor-pointer"
      onRowClick={(entry) => onInspect(entry)}
    />
  );
}
