// The examples the empty composer suggests, one after another on the new-session view.

export const PLACEHOLDER_INTERVAL_MS = 6500

export const placeholderExamples = [
  'Tìm nhà dưới 5 tỷ ở Tân Bình',
  'Khách cần nhà mặt tiền quận 1',
  'So sánh giá nhà Gò Vấp và Bình Thạnh',
  'Tìm căn hộ 2 phòng ngủ Thủ Đức',
  'Khách ngân sách 3 tỷ cần nhà hẻm xe hơi',
  'Thống kê nhà đã bán tháng này',
  'Tìm nhà ngang 5m trở lên',
  'Khách cần đất xây biệt thự quận 9',
  'Danh sách nhà giá dưới 10 tỷ quận 3',
  'Tìm căn phù hợp cho khách A',
  'Khách cần gấp nhà ở được ngay',
  'Phân tích xu hướng giá quận 7',
  'Tìm nhà có sổ hồng sẵn',
  'Danh sách khách đang chờ matching',
  'Cập nhật trạng thái căn ZELVO-12345',
  'Import danh sách nhà từ file Excel',
  'Khách muốn nhà gần trường học',
  'Tìm nhà cho thuê dưới 20 triệu/tháng',
  'So sánh 2 căn cho khách B',
  'Báo cáo doanh số tuần này',
] as const
