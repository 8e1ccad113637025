// The two dialogs that connect the local agent server to a model provider: the list of providers,
// and the connection by API key or by the provider's own sign-in.
import { createMemo, createSignal, Match, onCleanup, onMount, Show, Switch, type JSX } from 'solid-js'
import { createStore } from 'solid-js/store'
import { useGlobalSDK, useGlobalSync, useProviderCatalog } from '../client/contexts'
import { failureMessage } from '../shell/format_error'
import type { Provider, ProviderAuthMethod } from '../client/types'
import { useDialog } from '../shell/dialog'
import { Dialog } from '../shell/dialog_frame'
import { List } from '../shell/list'
import { WEB_SITE } from '../shell/maker_urls'
import { usePlatform } from '../shell/platform'
import { pushToast } from '../shell/toast'
import { Button, Icon, IconButton, LinkButton, ProviderIcon, Spinner, Tag, TextField } from '../shell/ui'
import type { ProviderAuthorization } from '../client/types'
import { createProviderConnection } from './provider_connection'
import {
  compareListedProviders,
  comparePopularGroupsFirst,
  confirmationCode,
  connectHeading,
  freeProviderIds,
  isWebAddress,
  providerListGroup,
} from './provider_rules'

const GATEWAY_NAME = 'Quenra Gateway'
const GATEWAY_URL = `${WEB_SITE}/gateway`

const listNotes: Record<string, string> = {
  anthropic: 'Kết nối với Claude Pro/Max hoặc API key',
  google: 'Gemini CLI hoặc API key',
}

export function ProviderListDialog(): JSX.Element {
  const dialog = useDialog()
  const catalog = useProviderCatalog()
  const collator = new Intl.Collator()
  return (
    <Dialog title="Kết nối nhà cung cấp">
      <List<Provider>
        items={catalog().all}
        key={(p) => p.id}
        filterKeys={['id', 'name']}
        groupBy={providerListGroup}
        sortBy={compareListedProviders((a, b) => collator.compare(a, b))}
        sortGroupsBy={comparePopularGroupsFirst}
        search={{ placeholder: 'Tìm kiếm nhà cung cấp', autofocus: true }}
        activeIcon="plus-small"
        onSelect={(provider) => dialog.show(() => <ProviderConnectDialog provider={provider.id} />)}
      >
        {(provider) => (
          <div data-slot="provider-row" data-provider={provider.id} class="flex min-w-0 flex-1 items-center gap-3">
            <ProviderIcon data-slot="list-item-extra-icon" id={provider.id} class="size-4 shrink-0" />
            <div class="flex min-w-0 flex-col text-left">
              <div class="flex items-center gap-2">
                <span class="truncate">{provider.name}</span>
                <Show when={provider.id === 'quenra'}>
                  <Tag>Đề xuất</Tag>
                </Show>
                <Show when={freeProviderIds.includes(provider.id)}>
                  <Tag variant="highlight">Miễn phí</Tag>
                </Show>
              </div>
              <Show when={listNotes[provider.id]}>
                <span class="text-12-regular text-text-weak">{listNotes[provider.id]}</span>
              </Show>
            </div>
          </div>
        )}
      </List>
    </Dialog>
  )
}

export function ProviderConnectDialog(props: { provider: string }): JSX.Element {
  const dialog = useDialog()
  const globalSync = useGlobalSync()
  const provider = createMemo(
    (): Pick<Provider, 'id' | 'name'> =>
      globalSync.data.provider.all.find((p) => p.id === props.provider) ?? { id: props.provider, name: props.provider },
  )
  const name = () => provider().name
  const connection = createProviderConnection({
    providerID: props.provider,
    methods: () => globalSync.data.provider_auth?.[props.provider],
    client: useGlobalSDK().client,
    onConnected() {
      dialog.close()
      pushToast({
        variant: 'success',
        icon: 'circle-check',
        title: `${name()} đã kết nối`,
        description: `Các model ${name()} đã sẵn sàng để sử dụng.`,
      })
    },
  })
  const { state } = connection
  const method = connection.method

  function back() {
    if (connection.back() === 'list') dialog.show(() => <ProviderListDialog />)
  }

  // While the method list shows, the page's keys move through it without it holding the focus.
  let methodKeys: ((event: KeyboardEvent) => void) | undefined
  const onPageKey = (event: KeyboardEvent) => {
    if (!methodKeys || state.methodIndex !== undefined || event.key === 'Escape') return
    if (event.key === 'Enter' && event.target instanceof HTMLInputElement) return
    methodKeys(event)
  }
  onMount(() => {
    document.addEventListener('keydown', onPageKey)
    connection.start()
  })
  onCleanup(() => {
    document.removeEventListener('keydown', onPageKey)
    connection.close()
  })

  return (
    <Dialog
      title={
        <IconButton icon="arrow-left" variant="ghost" tabIndex={-1} aria-label="Quay lại" data-action="provider-back" onClick={back} />
      }
    >
      <div data-component="provider-connect" data-provider={props.provider} class="flex flex-col gap-4 px-4 pb-4">
        <div class="flex items-center gap-3">
          <ProviderIcon id={props.provider} class="size-6 shrink-0" />
          <h2 data-slot="provider-connect-heading" class="text-16-medium text-text-strong">
            {connectHeading(provider(), method()?.label)}
          </h2>
        </div>
        <Switch>
          <Match when={state.methodIndex === undefined}>
            <p class="text-14-regular text-text-base">Chọn phương thức đăng nhập cho {name()}.</p>
            <List<ProviderAuthMethod & { index: number }>
              items={connection.methods().map((m, index) => ({ ...m, index }))}
              key={(m) => m.label}
              ref={(handle) => (methodKeys = handle.onKeyDown)}
              onSelect={(m) => void connection.choose(m.index)}
            >
              {(m) => (
                <div data-slot="provider-method" class="flex items-center gap-3">
                  <span data-slot="list-item-extra-icon" class="flex h-2 w-4 items-center rounded-sm border border-border-base p-px">
                    <span class="h-full w-1/2 rounded-[1px] bg-icon-base" />
                  </span>
                  <span>{m.label}</span>
                </div>
              )}
            </List>
          </Match>
          <Match when={state.state === 'pending'}>
            <div data-slot="provider-pending" class="flex items-center gap-2 text-14-regular text-text-weak">
              <Spinner class="size-4" />
              <span>Đang xác thực...</span>
            </div>
          </Match>
          <Match when={state.state === 'error'}>
            <div data-slot="provider-error" class="flex items-center gap-2 text-14-regular text-text-base">
              <Icon name="circle-ban-sign" class="text-icon-critical-base" />
              <span>Xác thực thất bại: {state.error}</span>
            </div>
          </Match>
          <Match when={method()?.type === 'api'}>
            <ApiKeyForm provider={provider()} onSubmit={connection.submitKey} />
          </Match>
          <Match when={method()?.type === 'oauth' && state.authorization?.method === 'code'}>
            <CodeForm name={name()} methodLabel={method()!.label} url={state.authorization!.url} onSubmit={connection.submitCode} />
          </Match>
          <Match when={method()?.type === 'oauth' && state.authorization?.method === 'auto'}>
            <WaitingView name={name()} authorization={state.authorization!} wait={connection.waitAuto} />
          </Match>
        </Switch>
      </div>
    </Dialog>
  )
}

/** Opens a link the server handed over only when it is a web address. */
function SignInLink(props: { url?: string }): JSX.Element {
  return (
    <Show when={isWebAddress(props.url)} fallback={<span class="text-text-weak">(đường link không hợp lệ)</span>}>
      <LinkButton href={props.url!}>đường link này</LinkButton>
    </Show>
  )
}

/** A form with one field; a failed submission shows its message under the field and keeps the dialog. */
function OneFieldForm(props: {
  label: string
  placeholder: string
  name: string
  empty: string
  password?: boolean
  onSubmit: (value: string) => Promise<void>
}): JSX.Element {
  const [form, setForm] = createStore({ value: '', error: undefined as string | undefined })
  const [shown, setShown] = createSignal(false)
  const [busy, setBusy] = createSignal(false)
  let input: HTMLInputElement | undefined
  // The dialog frame focuses its first button (the close button) one turn after it opens, also when
  // this form is chosen as the dialog opens; the field takes the focus after that turn.
  onMount(() => {
    const timer = setTimeout(() => input?.focus())
    onCleanup(() => clearTimeout(timer))
  })

  async function submit(event: Event) {
    event.preventDefault()
    if (busy()) return
    if (form.value.trim() === '') return setForm('error', props.empty)
    setForm('error', undefined)
    setBusy(true)
    try {
      await props.onSubmit(form.value)
    } catch (failure) {
      setForm('error', failureMessage(failure))
    } finally {
      setBusy(false)
    }
  }

  return (
    <form data-component="provider-form" class="flex flex-col gap-3" onSubmit={submit}>
      <div class="flex items-end gap-2">
        <div class="min-w-0 flex-1">
          <TextField
            ref={input}
            type={props.password && !shown() ? 'password' : 'text'}
            label={props.label}
            placeholder={props.placeholder}
            name={props.name}
            autocomplete="off"
            spellcheck={false}
            value={form.value}
            onChange={(value) => setForm('value', value)}
            validationState={form.error ? 'invalid' : 'valid'}
            error={form.error}
          />
        </div>
        <Show when={props.password}>
          <IconButton
            type="button"
            icon="eye"
            variant="ghost"
            data-action="toggle-key"
            aria-label={shown() ? 'Ẩn API key' : 'Hiện API key'}
            aria-pressed={shown()}
            onClick={() => setShown((on) => !on)}
          />
        </Show>
      </div>
      <Button type="submit" variant="primary" size="large" disabled={busy()}>
        Xác nhận
      </Button>
    </form>
  )
}

function ApiKeyForm(props: { provider: Pick<Provider, 'id' | 'name'>; onSubmit: (key: string) => Promise<void> }): JSX.Element {
  return (
    <div class="flex flex-col gap-3 text-14-regular text-text-base">
      <Show
        when={props.provider.id === 'quenra'}
        fallback={
          <p>
            Nhập API key {props.provider.name} để kết nối tài khoản và sử dụng các model {props.provider.name} trong Quenra.
          </p>
        }
      >
        <p>{GATEWAY_NAME} là cổng model của Quenra: một bộ model được chọn lọc và tối ưu, chạy ổn định cho các agent lập trình.</p>
        <p>Với một API key duy nhất, bạn có thể sử dụng các model như Claude, GPT, Gemini, GLM và nhiều model khác.</p>
        <p>
          Truy cập{' '}
          <LinkButton href={GATEWAY_URL} tabIndex={-1}>
            {GATEWAY_URL}
          </LinkButton>{' '}
          để lấy API key của bạn.
        </p>
      </Show>
      <OneFieldForm
        password
        label={`API key ${props.provider.name}`}
        placeholder="API key"
        name="apiKey"
        empty="Vui lòng nhập API key"
        onSubmit={props.onSubmit}
      />
    </div>
  )
}

function CodeForm(props: { name: string; methodLabel: string; url?: string; onSubmit: (code: string) => Promise<void> }): JSX.Element {
  const platform = usePlatform()
  onMount(() => {
    if (isWebAddress(props.url)) void platform.openLink(props.url)
  })
  return (
    <div class="flex flex-col gap-3 text-14-regular text-text-base">
      <p>
        Truy cập <SignInLink url={props.url} /> để lấy mã xác thực, kết nối tài khoản và sử dụng các model {props.name} trong Quenra.
      </p>
      <OneFieldForm
        label={`Mã xác thực ${props.methodLabel}`}
        placeholder="Mã xác thực"
        name="code"
        empty="Vui lòng nhập mã xác thực"
        onSubmit={props.onSubmit}
      />
    </div>
  )
}

function WaitingView(props: { name: string; authorization: ProviderAuthorization; wait: () => Promise<void> }): JSX.Element {
  onMount(() => void props.wait())
  return (
    <div data-slot="provider-waiting" class="flex flex-col gap-3 text-14-regular text-text-base">
      <p>
        Truy cập <SignInLink url={props.authorization.url} /> và nhập mã bên dưới để kết nối tài khoản và sử dụng các model {props.name}{' '}
        trong Quenra.
      </p>
      <TextField label="Mã xác nhận" readOnly copyable class="font-mono" value={confirmationCode(props.authorization.instructions)} />
      <div class="flex items-center gap-2 text-text-weak">
        <Spinner class="size-4" />
        <span>Đang chờ xác thực...</span>
      </div>
    </div>
  )
}
