import { Show, type JSX } from 'solid-js'
import { formatError } from './format_error'
import { usePlatform } from './platform'
import { Button } from './ui/kit/button'
import { TextField } from './ui/kit/text_field'

/** Full-window page for an error the page cannot go on from; its one recovery is the restart. */
export function ErrorPage(props: { error: unknown }): JSX.Element {
  const platform = usePlatform()
  const restart = () => {
    platform.restart?.().catch((error) => console.error('[ErrorPage] restart failed:', formatError(error)))
  }
  return (
    <div data-component="error-page" class="flex h-full w-full items-center justify-center bg-background-base">
      <div class="flex w-2/3 max-w-[48rem] flex-col items-center gap-8">
        <div class="flex flex-col items-center gap-2 text-center">
          <h1 class="text-lg font-medium text-text-strong">Đã xảy ra lỗi</h1>
          <p class="text-sm text-text-weak">Đã có lỗi xảy ra khi tải ứng dụng.</p>
        </div>
        <TextField
          label="Chi tiết lỗi"
          hideLabel
          multiline
          copyable
          readOnly
          value={formatError(props.error)}
          class="max-h-[24rem] w-full overflow-y-auto font-mono [scrollbar-width:none]"
        />
        <div class="flex">
          <Button size="large" onClick={restart}>
            Khởi động lại
          </Button>
        </div>
        <Show when={platform.version}>
          <p class="text-sm text-text-weak">Phiên bản: {platform.version}</p>
        </Show>
      </div>
    </div>
  )
}
