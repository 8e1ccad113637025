import { cleanup, fireEvent, render, screen } from '@solidjs/testing-library'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { ErrorPage } from './error_page'
import { PlatformProvider, type Platform } from './platform'

const base: Platform = { platform: 'desktop', openLink: async () => {}, notify: async () => {} }

function show(platform: Platform, error: unknown) {
  render(() => (
    <PlatformProvider value={platform}>
      <ErrorPage error={error} />
    </PlatformProvider>
  ))
}

afterEach(cleanup)

describe('error page', () => {
  it('shows the formatted error, the version, and restarts on the button', () => {
    const restart = vi.fn(async () => {})
    show({ ...base, version: '1.1.65', restart }, { name: 'UnknownError', data: { message: 'server gone' } })
    expect(screen.getByText('Đã xảy ra lỗi')).toBeTruthy()
    expect(screen.getByText('Đã có lỗi xảy ra khi tải ứng dụng.')).toBeTruthy()
    expect((screen.getByLabelText('Chi tiết lỗi') as HTMLTextAreaElement).value).toBe('UnknownError\nserver gone')
    expect(screen.getByText('Phiên bản: 1.1.65')).toBeTruthy()
    fireEvent.click(screen.getByText('Khởi động lại'))
    expect(restart).toHaveBeenCalledOnce()
  })

  it('without version and restart: no version line, the button does nothing', () => {
    show(base, 'plain failure')
    expect(screen.queryByText(/Phiên bản/)).toBeNull()
    fireEvent.click(screen.getByText('Khởi động lại'))
    expect((screen.getByLabelText('Chi tiết lỗi') as HTMLTextAreaElement).value).toBe('plain failure')
  })
})
